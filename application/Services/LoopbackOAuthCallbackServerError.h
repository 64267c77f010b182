/*
 * Holds a listener failure both as a typed reason that can be compared and as a finished sentence
 * for display. The two factories choose the kind, and the sentence is built once, at construction.
 */
#pragma once

#include "Support/DescribedError.h"

#include <string>
#include <variant>

// Why the sign-in's loopback listener is not running: it could not be opened on any
// of its ports, or a listener stopped on its own.
class LoopbackOAuthCallbackServerError : public DescribedError {
public:
    struct CouldNotStart {
        std::string reason;
        bool operator==(const CouldNotStart&) const = default;
    };
    struct ListenerFailed {
        std::string reason;
        bool operator==(const ListenerFailed&) const = default;
    };
    using Reason = std::variant<CouldNotStart, ListenerFailed>;

    static LoopbackOAuthCallbackServerError couldNotStart(std::string reason)
    {
        return LoopbackOAuthCallbackServerError(CouldNotStart{std::move(reason)});
    }
    static LoopbackOAuthCallbackServerError listenerFailed(std::string reason)
    {
        return LoopbackOAuthCallbackServerError(ListenerFailed{std::move(reason)});
    }

    const Reason& reason() const { return reason_; }

    bool operator==(const LoopbackOAuthCallbackServerError& other) const { return reason_ == other.reason_; }

private:
    // The base is initialised before the member, so describe() reads the reason before it is moved
    // from.
    explicit LoopbackOAuthCallbackServerError(Reason reason)
        : DescribedError(describe(reason)), reason_(std::move(reason))
    {
    }

    // Adds the final full stop itself, so a reason comes without one: "invalid port 0" gives
    // "Could not start the local login listener: invalid port 0."
    static std::string describe(const Reason& reason)
    {
        if (const auto* couldNotStart = std::get_if<CouldNotStart>(&reason)) {
            return "Could not start the local login listener: " + couldNotStart->reason + ".";
        }
        return "The local login listener stopped unexpectedly: " + std::get<ListenerFailed>(reason).reason + ".";
    }

    Reason reason_;
};
