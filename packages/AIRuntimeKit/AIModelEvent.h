#pragma once

#include "AIRuntimeKit/AIModelCompletion.h"
#include "AIRuntimeKit/AIToolCall.h"
#include "AIRuntimeKit/AIUsage.h"

#include <string>
#include <variant>

// One event of a model's stream. `AIModelCompletion` is always the last.
struct AIModelEvent {
    // The next piece of answer text, to be appended to the pieces before it.
    struct TextDelta {
        std::string text;
        bool operator==(const TextDelta&) const = default;
    };

    std::variant<TextDelta, AIToolCall, AIUsage, AIModelCompletion> value;

    bool operator==(const AIModelEvent&) const = default;
};
