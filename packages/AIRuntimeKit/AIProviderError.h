/*
 * Describes a model failure in two forms at once: a typed reason that code can inspect and a
 * sentence for the user, which the base class receives at construction. Callers go through the
 * static factories, which wrap their arguments in the matching case and hand it to the private
 * constructor. The sentence is derived from the reason alone, so the two agree from the start, and
 * no method here changes the reason later.
 */
#pragma once

#include "Support/DescribedError.h"

#include <optional>
#include <string>
#include <variant>

// The one failure that crosses the model interface. Every case but `InvalidRequest`
// and `UnsupportedProvider` names the provider as the user knows it (the model
// descriptor's display name). Cancellation is never one of these.
class AIProviderError : public DescribedError {
public:
    struct InvalidRequest {
        // The whole sentence the user reads.
        std::string message;
        bool operator==(const InvalidRequest&) const = default;
    };
    struct UnsupportedCapability {
        std::string provider;
        // "image input", "structured output", "tool calling" or "conversation history".
        std::string capability;
        bool operator==(const UnsupportedCapability&) const = default;
    };
    struct IncompleteResponse {
        std::string provider;
        bool operator==(const IncompleteResponse&) const = default;
    };
    struct AuthenticationRequired {
        std::string provider;
        bool operator==(const AuthenticationRequired&) const = default;
    };
    // The sentence rounds the hint up: 59.2 becomes 60 seconds and reads "1 minute", and 90.5
    // becomes 91 and reads "2 minutes". Without a hint it tells the user to wait until the limit
    // resets.
    struct RateLimited {
        std::string provider;
        // Seconds until a retry may succeed, when the provider said.
        std::optional<double> retryAfter;
        bool operator==(const RateLimited&) const = default;
    };
    struct Unreachable {
        std::string provider;
        bool operator==(const Unreachable&) const = default;
    };
    // The sentence is the provider's name, a colon and `message`, so `message` should read well on
    // its own and need not repeat the name.
    struct RequestFailed {
        std::string provider;
        std::string message;
        bool operator==(const RequestFailed&) const = default;
    };
    struct UnsupportedProvider {
        bool operator==(const UnsupportedProvider&) const = default;
    };

    using Reason = std::variant<InvalidRequest, UnsupportedCapability, IncompleteResponse, AuthenticationRequired,
                                RateLimited, Unreachable, RequestFailed, UnsupportedProvider>;

    static AIProviderError invalidRequest(std::string message)
    {
        return AIProviderError(InvalidRequest{std::move(message)});
    }
    static AIProviderError unsupportedCapability(std::string provider, std::string capability)
    {
        return AIProviderError(UnsupportedCapability{std::move(provider), std::move(capability)});
    }
    static AIProviderError incompleteResponse(std::string provider)
    {
        return AIProviderError(IncompleteResponse{std::move(provider)});
    }
    static AIProviderError authenticationRequired(std::string provider)
    {
        return AIProviderError(AuthenticationRequired{std::move(provider)});
    }
    // The hint is stored as given. Zero, a negative number or NaN stays in the reason, though the
    // sentence shows each of them as "1 second".
    static AIProviderError rateLimited(std::string provider, std::optional<double> retryAfter)
    {
        return AIProviderError(RateLimited{std::move(provider), retryAfter});
    }
    static AIProviderError unreachable(std::string provider)
    {
        return AIProviderError(Unreachable{std::move(provider)});
    }
    static AIProviderError requestFailed(std::string provider, std::string message)
    {
        return AIProviderError(RequestFailed{std::move(provider), std::move(message)});
    }
    static AIProviderError unsupportedProvider() { return AIProviderError(UnsupportedProvider{}); }

    const Reason& reason() const { return reason_; }

    // Compares the reasons only; the sentence follows from the reason, so it adds nothing to the
    // comparison.
    bool operator==(const AIProviderError& other) const { return reason_ == other.reason_; }

private:
    // The base class is initialised before `reason_`, so the sentence is built from the argument
    // before it is moved into the member. Taking the text after the move would read a moved-from
    // value.
    explicit AIProviderError(Reason reason);

    Reason reason_;
};
