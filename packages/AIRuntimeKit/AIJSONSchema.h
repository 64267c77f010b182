#pragma once

#include <optional>
#include <string>

// The JSON schema an answer must follow.
struct AIJSONSchema {
    std::string name;
    std::optional<std::string> description;
    // The schema document (bytes).
    std::string schema;
    bool strict = false;

    bool operator==(const AIJSONSchema&) const = default;
};
