#pragma once

#include "Domain/ModelOption.h"

#include <vector>

struct OpenRouterModelCatalog;
using OpenRouterModelOption = ModelOption<OpenRouterModelCatalog>;

// The models offered through OpenRouter, built in: the current ones (shown first), then the previous ones.
// Identifiers are compared exactly as written.
struct OpenRouterModelCatalog {
    OpenRouterModelCatalog() = delete;

    static const std::vector<OpenRouterModelOption>& currentOptions();
    static const std::vector<OpenRouterModelOption>& previousOptions();
    // currentOptions() followed by previousOptions().
    static const std::vector<OpenRouterModelOption>& options();
};
