#pragma once

#include <string>

// A model's request to call a tool.
struct AIToolCall {
    std::string id;
    std::string name;
    // The arguments as the provider sent them (bytes, usually JSON).
    std::string arguments;

    bool operator==(const AIToolCall&) const = default;
};
