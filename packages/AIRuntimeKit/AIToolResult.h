#pragma once

#include <string>

// The answer to a tool call.
struct AIToolResult {
    // The `id` of the tool call it answers.
    std::string callID;
    std::string content;
    bool isError = false;

    bool operator==(const AIToolResult&) const = default;
};
