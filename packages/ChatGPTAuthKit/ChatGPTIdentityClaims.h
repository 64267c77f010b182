#pragma once

#include <optional>
#include <string>

// What the identity token says about the signed-in account.
struct ChatGPTIdentityClaims {
    // Never empty.
    std::string accountId;
    std::optional<std::string> email;
    // The account's plan as the provider names it.
    std::optional<std::string> planType;

    bool operator==(const ChatGPTIdentityClaims&) const = default;
};
