#pragma once

#include <optional>
#include <string>
#include <string_view>

// The body of a refused interactions request: {"error":{"message":…}}.
struct GeminiErrorEnvelope {
    struct APIError {
        std::optional<std::string> message;
        bool operator==(const APIError&) const = default;
    };

    std::optional<APIError> error;

    // The message of a refused request's body, or none when the body does not decode
    // as an envelope or lacks either member. Never throws.
    static std::optional<std::string> message(std::string_view body);

    bool operator==(const GeminiErrorEnvelope&) const = default;
};
