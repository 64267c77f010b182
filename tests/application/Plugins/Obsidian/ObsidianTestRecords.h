/*
 * Builds the fixed inputs for the Obsidian tests: a finished result and the history item to go
 * with it. Both take their times from one constant, so by default the result is exactly 3600
 * seconds younger than the copy.
 */
#pragma once

#include "OrvaneCore/OrvaneHistoryItem.h"
#include "OrvaneCore/OrvaneOutput.h"
#include "Support/Uuid.h"

#include <string>
#include <utility>

// 2025-03-04T08:15:02Z
inline constexpr double obsidianTestGeneratedAt = 1'741'076'102;

// A finished result of `action` with `text`, generated at `generatedAt`.
inline OrvaneOutput obsidianTestOutput(std::string text, OrvaneAction action = OrvaneAction::summarize,
                                       Date generatedAt = Date{obsidianTestGeneratedAt})
{
    OrvaneOutput output;
    output.text = std::move(text);
    output.generatedAt = generatedAt;
    output.generationMetadata.providerIdentifier = "openAI";
    output.generationMetadata.modelIdentifier = "gpt-5";
    output.generationMetadata.promptVersion = 7;
    // Any action other than summarize gets translation preferences with German.
    if (action == OrvaneAction::summarize) {
        output.generationMetadata.promptPreferences = OrvanePromptPreferences{SummaryPromptPreferences{}};
    } else {
        output.generationMetadata.promptPreferences = OrvanePromptPreferences{TranslationPromptPreferences{"German"}};
    }
    return output;
}

// An item whose id starts with 1A2B3C4D, copied an hour before the test output.
inline OrvaneHistoryItem obsidianTestItem(CopyMetadata metadata = CopyMetadata{})
{
    // The literal is a well-formed UUID, so the parse yields a value to dereference. The copy time
    // is 1741072502, which is 07:15:02Z.
    return OrvaneHistoryItem(*Uuid::parse("1A2B3C4D-0000-4000-8000-000000000001"), "source", std::move(metadata), {},
                             Date{obsidianTestGeneratedAt - 3600});
}
