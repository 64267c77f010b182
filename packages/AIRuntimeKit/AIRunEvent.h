#pragma once

#include "AIRuntimeKit/AIRunResult.h"
#include "AIRuntimeKit/AIToolCall.h"
#include "AIRuntimeKit/AIUsage.h"

#include <string>
#include <variant>

// One event of a run's stream. A run that succeeds ends with exactly one
// `AIRunResult`, its completion.
struct AIRunEvent {
    // One piece of answer text as the model sent it, never the accumulated text.
    struct TextDelta {
        std::string text;
        bool operator==(const TextDelta&) const = default;
    };

    std::variant<TextDelta, AIToolCall, AIUsage, AIRunResult> value;

    bool operator==(const AIRunEvent&) const = default;
};
