#pragma once

#include "DoubleCopyKit/CopyMetadata.h"
#include "OrvaneCore/AITextPrompt.h"
#include "OrvaneCore/TranslationPromptPreferences.h"

#include <cstdint>
#include <string_view>

// Builds the prompt of a translation: the fixed system text as instructions and a JSON
// payload with the source and the target language as input. Holds no state.
struct TranslationPromptComposer {
    TranslationPromptComposer() = delete;

    // Recorded with every translation; raise it whenever the system text or payload changes.
    static constexpr std::int64_t currentVersion = 4;
    static constexpr std::string_view defaultPrompt =
        "Translate accurately while preserving meaning, tone, and structure.";
    static const std::string_view systemInstructions;

    // Throws PromptEncodingError::invalidUTF8 when any of the texts is not valid UTF-8.
    static AITextPrompt compose(std::string_view sourceText, const CopyMetadata& metadata,
                                const TranslationPromptPreferences& preferences);
};
