#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

// The token endpoint's answer to the authorization-code grant.
struct ChatGPTTokenResponse {
    std::string idToken;
    std::string accessToken;
    std::string refreshToken;
    // Lifetime of the access token in seconds, when the endpoint gave one.
    std::optional<double> expiresIn;

    // Reads "id_token", "access_token", "refresh_token" (required texts) and
    // "expires_in" (optional number); throws JsonDecodingError otherwise.
    static ChatGPTTokenResponse fromJson(const nlohmann::json& json);

    bool operator==(const ChatGPTTokenResponse&) const = default;
};
