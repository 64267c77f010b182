#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// Writes a prompt payload as the model receives it: one member per line, nested levels
// indented, members sorted by name, slashes and non-ASCII text written as they are.
// The payload records name their members in snake case themselves.
struct PromptPayloadEncoder {
    PromptPayloadEncoder() = delete;

    // Throws PromptEncodingError::invalidUTF8 when a string holds bytes that are not UTF-8.
    static std::string encode(const nlohmann::json& payload);
};
