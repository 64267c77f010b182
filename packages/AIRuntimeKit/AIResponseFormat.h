#pragma once

#include "AIRuntimeKit/AIJSONSchema.h"

#include <variant>

// The form the answer must take: JSON following a schema, or plain text.
struct AIResponseFormat {
    struct Text {
        bool operator==(const Text&) const = default;
    };

    std::variant<AIJSONSchema, Text> value = Text{};

    bool operator==(const AIResponseFormat&) const = default;
};
