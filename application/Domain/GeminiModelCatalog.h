#pragma once

#include "Domain/ModelOption.h"

#include <vector>

struct GeminiModelCatalog;
using GeminiModelOption = ModelOption<GeminiModelCatalog>;

// The Google Gemini API's models, built in: the current ones (shown first), then the previous ones.
// Identifiers are compared exactly as written.
struct GeminiModelCatalog {
    GeminiModelCatalog() = delete;

    static const std::vector<GeminiModelOption>& currentOptions();
    static const std::vector<GeminiModelOption>& previousOptions();
    // currentOptions() followed by previousOptions().
    static const std::vector<GeminiModelOption>& options();
};
