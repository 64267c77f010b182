#pragma once

#include "Support/DescribedError.h"

#include <variant>

// Why the answer of a grant does not make a credential.
class ChatGPTOAuthCredentialBuilderError : public DescribedError {
public:
    // A refresh answered with an identity token of another account.
    struct AccountMismatch {
        bool operator==(const AccountMismatch&) const = default;
    };
    // Neither the access token nor the answer says when the access token expires.
    struct MissingExpiration {
        bool operator==(const MissingExpiration&) const = default;
    };
    using Reason = std::variant<AccountMismatch, MissingExpiration>;

    static ChatGPTOAuthCredentialBuilderError accountMismatch()
    {
        return ChatGPTOAuthCredentialBuilderError(
            AccountMismatch{}, "ChatGPT returned credentials for a different account. Sign in again.");
    }
    static ChatGPTOAuthCredentialBuilderError missingExpiration()
    {
        return ChatGPTOAuthCredentialBuilderError(MissingExpiration{},
                                                  "ChatGPT did not return an access-token expiration.");
    }

    const Reason& reason() const { return reason_; }

    bool operator==(const ChatGPTOAuthCredentialBuilderError& other) const { return reason_ == other.reason_; }

private:
    ChatGPTOAuthCredentialBuilderError(Reason reason, std::string description)
        : DescribedError(std::move(description)), reason_(reason)
    {
    }

    Reason reason_;
};
