#pragma once

#include "DoubleCopyKit/CopyMetadata.h"
#include "OrvaneCore/AITextPrompt.h"
#include "OrvaneCore/SummaryPromptPreferences.h"

#include <cstdint>
#include <string_view>

// Builds the prompt of a summary: the fixed system text as instructions and a JSON
// payload with the source and the person's preferences as input. Holds no state.
struct SummaryPromptComposer {
    SummaryPromptComposer() = delete;

    // Recorded with every summary; raise it whenever the system text or payload changes.
    static constexpr std::int64_t currentVersion = 5;
    static constexpr std::string_view defaultPrompt = "Create a clear, accurate, and useful summary.";
    static const std::string_view systemInstructions;

    // Throws PromptEncodingError::invalidUTF8 when any of the texts is not valid UTF-8.
    static AITextPrompt compose(std::string_view sourceText, const CopyMetadata& metadata,
                                const SummaryPromptPreferences& preferences);
};
