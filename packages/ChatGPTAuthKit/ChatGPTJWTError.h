#pragma once

#include "Support/DescribedError.h"

#include <variant>

// Why a token the identity provider issued could not be read.
class ChatGPTJWTError : public DescribedError {
public:
    // Not three non-empty dot-separated pieces, or a payload that is not a base64url
    // JSON object.
    struct MalformedToken {
        bool operator==(const MalformedToken&) const = default;
    };
    struct MissingAccountId {
        bool operator==(const MissingAccountId&) const = default;
    };
    struct MissingExpiration {
        bool operator==(const MissingExpiration&) const = default;
    };
    using Reason = std::variant<MalformedToken, MissingAccountId, MissingExpiration>;

    static ChatGPTJWTError malformedToken()
    {
        return ChatGPTJWTError(MalformedToken{}, "ChatGPT returned a malformed identity token.");
    }
    static ChatGPTJWTError missingAccountId()
    {
        return ChatGPTJWTError(MissingAccountId{}, "ChatGPT did not return an account identifier.");
    }
    static ChatGPTJWTError missingExpiration()
    {
        return ChatGPTJWTError(MissingExpiration{}, "ChatGPT did not return an access-token expiration.");
    }

    const Reason& reason() const { return reason_; }

    bool operator==(const ChatGPTJWTError& other) const { return reason_ == other.reason_; }

private:
    ChatGPTJWTError(Reason reason, std::string description) : DescribedError(std::move(description)), reason_(reason) {}

    Reason reason_;
};
