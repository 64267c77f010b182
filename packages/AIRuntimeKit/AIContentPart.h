/*
 * Holds one piece of message content as exactly one of four alternatives (text, image, tool call
 * or tool result) and compares it by value.
 */
#pragma once

#include "AIRuntimeKit/AIImageContent.h"
#include "AIRuntimeKit/AIToolCall.h"
#include "AIRuntimeKit/AIToolResult.h"

#include <string>
#include <variant>

// One part of a message's content.
struct AIContentPart {
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };

    std::variant<Text, AIImageContent, AIToolCall, AIToolResult> value;

    bool operator==(const AIContentPart&) const = default;
};
