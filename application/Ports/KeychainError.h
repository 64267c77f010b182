#pragma once

#include "Support/DescribedError.h"

#include <optional>
#include <string>
#include <variant>

// What the credential store reports: a failure of the keyring itself, a keyring that
// did not answer in time, an item the keyring keeps locked, or a stored item whose
// bytes are not UTF-8 text. No description ever holds a secret.
class KeychainError : public DescribedError {
public:
    // The keyring refused or failed the call. `message` is the Secret Service's own
    // text when it gave one.
    struct Status {
        int code;
        std::optional<std::string> message;
        bool operator==(const Status&) const = default;
    };
    // The keyring service left a call unanswered for `seconds` (a prompt waiting for
    // the person does not count).
    struct Unanswered {
        int seconds;
        bool operator==(const Unanswered&) const = default;
    };
    // The item is stored, but the keyring is locked and was not unlocked (the person
    // dismissed the unlock prompt, or none could be shown).
    struct Locked {
        bool operator==(const Locked&) const = default;
    };
    struct InvalidCredentialData {
        bool operator==(const InvalidCredentialData&) const = default;
    };
    using Reason = std::variant<Status, Unanswered, Locked, InvalidCredentialData>;

    static KeychainError status(int code, std::optional<std::string> message)
    {
        return KeychainError(Status{code, std::move(message)});
    }
    static KeychainError unanswered(int seconds) { return KeychainError(Unanswered{seconds}); }
    static KeychainError locked() { return KeychainError(Locked{}); }
    static KeychainError invalidCredentialData() { return KeychainError(InvalidCredentialData{}); }

    const Reason& reason() const { return reason_; }
    bool isLocked() const { return std::holds_alternative<Locked>(reason_); }

    bool operator==(const KeychainError& other) const { return reason_ == other.reason_; }

private:
    explicit KeychainError(Reason reason) : DescribedError(describe(reason)), reason_(std::move(reason)) {}

    // Inline so that keyring adapters need nothing from the application library.
    static std::string describe(const Reason& reason)
    {
        if (const auto* status = std::get_if<Status>(&reason)) {
            if (status->message && !status->message->empty()) {
                return "Keyring error: " + *status->message;
            }
            return "Keyring error (" + std::to_string(status->code) + ").";
        }
        if (const auto* unanswered = std::get_if<Unanswered>(&reason)) {
            return "Keyring error: the keyring did not answer within " + std::to_string(unanswered->seconds)
                   + " seconds.";
        }
        if (std::holds_alternative<Locked>(reason)) {
            return "The keyring is locked. Unlock it to use your saved key.";
        }
        return "The saved credential could not be read. Remove it and configure the connection again.";
    }

    Reason reason_;
};
