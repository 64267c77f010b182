#pragma once

#include "AIRuntimeKit/AIMessage.h"
#include "AIRuntimeKit/AIModelCompletion.h"
#include "AIRuntimeKit/AIUsage.h"

#include <optional>

// The outcome of one run.
struct AIRunResult {
    // The answer as the runtime accumulated it: role assistant, the text and tool-call
    // parts in the order they arrived.
    AIMessage message;
    // As the model reported it.
    AIModelCompletion completion;
    // The last usage the model reported, absent when it reported none.
    std::optional<AIUsage> usage;

    bool operator==(const AIRunResult&) const = default;
};
