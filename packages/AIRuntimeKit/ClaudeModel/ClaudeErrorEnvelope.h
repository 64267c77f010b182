#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

// The body of a refused Messages request: {"error":{"message":…}}, both optional.
struct ClaudeErrorEnvelope {
    struct APIError {
        std::optional<std::string> message;
        bool operator==(const APIError&) const = default;
    };

    std::optional<APIError> error;

    // Throws JsonDecodingError like ClaudeStreamEvent::fromJson.
    static ClaudeErrorEnvelope fromJson(const nlohmann::json& json);

    // `error.message` of a refused request's body, or none when the body is not such an
    // envelope or lacks either member. Never fails.
    static std::optional<std::string> message(std::string_view body);

    bool operator==(const ClaudeErrorEnvelope&) const = default;
};
