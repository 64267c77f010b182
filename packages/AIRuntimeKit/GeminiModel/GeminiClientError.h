#pragma once

#include "AIRuntimeKit/AIClientError.h"

#include <string_view>

struct GeminiClientErrorTexts {
    static constexpr std::string_view provider = "Google Gemini";
    static constexpr std::string_view incompleteStream = "The Google Gemini response did not contain generated text.";
};

// What the Gemini client reports about a refused or broken answer; an incomplete stream is
// one that ended, or stopped, before any text and a completed interaction.
using GeminiClientError = AIClientError<GeminiClientErrorTexts>;
