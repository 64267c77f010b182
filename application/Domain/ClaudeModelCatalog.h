#pragma once

#include "Domain/ModelOption.h"

#include <vector>

struct ClaudeModelCatalog;
using ClaudeModelOption = ModelOption<ClaudeModelCatalog>;

// The Anthropic Claude API's models, built in: the current ones (shown first), then the previous ones.
// Identifiers are compared exactly as written.
struct ClaudeModelCatalog {
    ClaudeModelCatalog() = delete;

    static const std::vector<ClaudeModelOption>& currentOptions();
    static const std::vector<ClaudeModelOption>& previousOptions();
    // currentOptions() followed by previousOptions().
    static const std::vector<ClaudeModelOption>& options();
};
