#pragma once

#include "OrvaneCore/OrvaneHistoryItem.h"
#include "OrvaneCore/OrvaneOutput.h"

#include <string>
#include <utility>

// A finished result of `action` with `text`, for the views' tests.
inline OrvaneOutput outputOf(OrvaneAction action, std::string text)
{
    OrvaneOutput output;
    output.text = std::move(text);
    if (action == OrvaneAction::summarize) {
        output.generationMetadata.promptPreferences = OrvanePromptPreferences{SummaryPromptPreferences{}};
    } else {
        output.generationMetadata.promptPreferences = OrvanePromptPreferences{TranslationPromptPreferences{"German"}};
    }
    return output;
}

// A history item holding `sourceText` and no result yet.
inline OrvaneHistoryItem itemOf(std::string sourceText)
{
    return OrvaneHistoryItem(Uuid{}, std::move(sourceText), CopyMetadata{}, {}, Date{});
}
