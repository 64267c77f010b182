#pragma once

#include "Support/DescribedError.h"

#include <optional>
#include <string>
#include <variant>

// What a provider's streaming client reports about a refused or broken answer, in the
// provider's own words. `Texts` names the provider as its sentences do (`provider`) and
// gives the sentence of an answer that ended early (`incompleteStream`).
template <typename Texts>
class AIClientError : public DescribedError {
public:
    // A status outside 200–299, or an "error" event inside a 2xx stream.
    struct Server {
        int status;
        std::optional<std::string> message;
        bool operator==(const Server&) const = default;
    };
    struct InvalidResponse {
        bool operator==(const InvalidResponse&) const = default;
    };
    // A data line that is not one JSON event.
    struct InvalidStream {
        bool operator==(const InvalidStream&) const = default;
    };
    // The stream ended, or stopped, before any text and its last event.
    struct IncompleteStream {
        bool operator==(const IncompleteStream&) const = default;
    };
    using Reason = std::variant<Server, InvalidResponse, InvalidStream, IncompleteStream>;

    static AIClientError server(int status, std::optional<std::string> message)
    {
        return AIClientError(Server{status, std::move(message)});
    }
    static AIClientError invalidResponse() { return AIClientError(InvalidResponse{}); }
    static AIClientError invalidStream() { return AIClientError(InvalidStream{}); }
    static AIClientError incompleteStream() { return AIClientError(IncompleteStream{}); }

    const Reason& reason() const { return reason_; }

    bool operator==(const AIClientError& other) const { return reason_ == other.reason_; }

private:
    explicit AIClientError(Reason reason) : DescribedError(describe(reason)), reason_(std::move(reason)) {}

    static std::string describe(const Reason& reason)
    {
        const std::string provider(Texts::provider);
        if (const auto* server = std::get_if<Server>(&reason)) {
            if (server->message) {
                return provider + " rejected the request: " + *server->message;
            }
            return provider + " returned HTTP status " + std::to_string(server->status) + ".";
        }
        if (std::holds_alternative<InvalidResponse>(reason)) {
            return provider + " returned an invalid response.";
        }
        if (std::holds_alternative<InvalidStream>(reason)) {
            return provider + " returned invalid stream data.";
        }
        return std::string(Texts::incompleteStream);
    }

    Reason reason_;
};
