#pragma once

#include "Support/DescribedError.h"

#include <variant>

// Why no access credential of the ChatGPT account can be handed out.
class ChatGPTAccessCredentialError : public DescribedError {
public:
    // No sign-in is stored, or the identity provider refused it for good.
    struct NotConnected {
        bool operator==(const NotConnected&) const = default;
    };
    using Reason = std::variant<NotConnected>;

    static ChatGPTAccessCredentialError notConnected()
    {
        return ChatGPTAccessCredentialError(NotConnected{}, "Connect ChatGPT in AI Settings before summarizing.");
    }

    const Reason& reason() const { return reason_; }

    bool operator==(const ChatGPTAccessCredentialError& other) const { return reason_ == other.reason_; }

private:
    ChatGPTAccessCredentialError(Reason reason, std::string description)
        : DescribedError(std::move(description)), reason_(reason)
    {
    }

    Reason reason_;
};
