#pragma once

#include <string>

// What one Responses request needs to authenticate as the signed-in account.
struct ChatGPTCredential {
    std::string accessToken;
    std::string accountId;

    bool operator==(const ChatGPTCredential&) const = default;
};
