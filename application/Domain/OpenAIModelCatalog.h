#pragma once

#include "Domain/ModelOption.h"

#include <vector>

struct OpenAIModelCatalog;
using OpenAIModelOption = ModelOption<OpenAIModelCatalog>;

// The OpenAI API's models, built in: the current ones (shown first), then the previous ones.
// Identifiers are compared exactly as written.
struct OpenAIModelCatalog {
    OpenAIModelCatalog() = delete;

    static const std::vector<OpenAIModelOption>& currentOptions();
    static const std::vector<OpenAIModelOption>& previousOptions();
    // currentOptions() followed by previousOptions().
    static const std::vector<OpenAIModelOption>& options();
};
