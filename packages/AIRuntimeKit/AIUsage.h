#pragma once

#include <cstdint>

// Token counts reported by a provider.
struct AIUsage {
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;

    std::int64_t totalTokens() const { return inputTokens + outputTokens; }

    bool operator==(const AIUsage&) const = default;
};
