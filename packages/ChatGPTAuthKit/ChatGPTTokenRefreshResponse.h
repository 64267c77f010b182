#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

// The token endpoint's answer to the refresh-token grant: each member may be missing,
// but the client hands out only answers holding at least one of the three tokens.
struct ChatGPTTokenRefreshResponse {
    std::optional<std::string> idToken;
    std::optional<std::string> accessToken;
    std::optional<std::string> refreshToken;
    std::optional<double> expiresIn;

    // Same members as the exchange answer, every one optional; throws JsonDecodingError
    // for a member of another type.
    static ChatGPTTokenRefreshResponse fromJson(const nlohmann::json& json);

    bool operator==(const ChatGPTTokenRefreshResponse&) const = default;
};
