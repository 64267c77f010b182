#pragma once

#include "Support/Date.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

// The stored sign-in of a ChatGPT account.
struct ChatGPTOAuthCredential {
    // The last identity token received.
    std::optional<std::string> idToken;
    // Bearer token for the account's backend.
    std::string accessToken;
    // Token for the next refresh grant.
    std::string refreshToken;
    // When the access token expires.
    Date expiresAt;
    std::string accountId;
    // For display.
    std::optional<std::string> email;
    std::optional<std::string> planType;

    // Whether `asOf` is at or after the expiry less `safetyMargin` seconds.
    bool isExpired(Date asOf, double safetyMargin) const;

    // An object whose members are the field names; "expiresAt" counts seconds since
    // 2001-01-01T00:00:00 UTC; absent optionals are left out. Written compact.
    nlohmann::json toJson() const;
    // Requires "accessToken", "refreshToken", "expiresAt" and "accountId"; a missing or
    // null "idToken", "email" or "planType" is absent. Throws JsonDecodingError.
    static ChatGPTOAuthCredential fromJson(const nlohmann::json& json);

    bool operator==(const ChatGPTOAuthCredential&) const = default;
};
