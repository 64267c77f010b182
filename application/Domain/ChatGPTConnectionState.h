#pragma once

#include <optional>
#include <string>
#include <variant>

// The state of the ChatGPT account connection as the AI configuration publishes it.
struct ChatGPTConnectionState {
    // A sign-in credential is stored; the account's e-mail address and plan type as the
    // credential records them.
    struct Connected {
        std::optional<std::string> email;
        std::optional<std::string> planType;
        bool operator==(const Connected&) const = default;
    };
    // The last sign-in failed; the message is shown to the person.
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    // No credential is stored and no sign-in is running.
    struct Disconnected {
        bool operator==(const Disconnected&) const = default;
    };
    // The browser was opened; the redirect and the token exchange are awaited.
    struct Connecting {
        bool operator==(const Connecting&) const = default;
    };

    std::variant<Connected, Failed, Disconnected, Connecting> value = Disconnected{};

    bool operator==(const ChatGPTConnectionState&) const = default;
};
