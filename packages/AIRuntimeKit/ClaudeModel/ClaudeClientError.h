#pragma once

#include "Support/DescribedError.h"

#include <optional>
#include <string>
#include <variant>

// What the Claude client reports about a refused or broken answer.
class ClaudeClientError : public DescribedError {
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
    // The stream ended, or stopped, before any text and its "message_stop".
    struct IncompleteStream {
        bool operator==(const IncompleteStream&) const = default;
    };
    using Reason = std::variant<Server, InvalidResponse, InvalidStream, IncompleteStream>;

    static ClaudeClientError server(int status, std::optional<std::string> message)
    {
        return ClaudeClientError(Server{status, std::move(message)});
    }
    static ClaudeClientError invalidResponse() { return ClaudeClientError(InvalidResponse{}); }
    static ClaudeClientError invalidStream() { return ClaudeClientError(InvalidStream{}); }
    static ClaudeClientError incompleteStream() { return ClaudeClientError(IncompleteStream{}); }

    const Reason& reason() const { return reason_; }

private:
    explicit ClaudeClientError(Reason reason) : DescribedError(describe(reason)), reason_(std::move(reason)) {}

    static std::string describe(const Reason& reason);

    Reason reason_;
};
