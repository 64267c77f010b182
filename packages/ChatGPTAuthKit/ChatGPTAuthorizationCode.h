#pragma once

#include <string>

// The authorization code of a successful sign-in callback, exactly as received.
struct ChatGPTAuthorizationCode {
    std::string code;

    bool operator==(const ChatGPTAuthorizationCode&) const = default;
};
