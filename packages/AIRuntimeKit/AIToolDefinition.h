#pragma once

#include <string>

// A tool a model may call.
struct AIToolDefinition {
    std::string name;
    std::string description;
    // The JSON schema of the tool's input (bytes).
    std::string inputSchema;
    bool requiresApproval = false;

    bool operator==(const AIToolDefinition&) const = default;
};
