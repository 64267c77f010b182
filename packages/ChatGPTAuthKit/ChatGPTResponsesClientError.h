#pragma once

#include "Support/DescribedError.h"

#include <optional>
#include <string>
#include <variant>

// What the Responses client reports about a refused or broken answer. The bodies are
// kept for the caller's own checks and never shown.
class ChatGPTResponsesClientError : public DescribedError {
public:
    // A status outside 200–299 other than 429; status 0 is a failure the backend
    // reported inside the stream, with its message as the body.
    struct Server {
        int status;
        std::string body;
        bool operator==(const Server&) const = default;
    };
    // Status 429, with the retry hint in seconds when the answer gave a usable one.
    struct RateLimited {
        std::string body;
        std::optional<double> retryAfter;
        bool operator==(const RateLimited&) const = default;
    };
    struct InvalidResponse {
        bool operator==(const InvalidResponse&) const = default;
    };
    struct InvalidUTF8 {
        bool operator==(const InvalidUTF8&) const = default;
    };
    struct IncompleteStream {
        bool operator==(const IncompleteStream&) const = default;
    };
    using Reason = std::variant<Server, RateLimited, InvalidResponse, InvalidUTF8, IncompleteStream>;

    static ChatGPTResponsesClientError server(int status, std::string body)
    {
        return ChatGPTResponsesClientError(Server{status, std::move(body)});
    }
    static ChatGPTResponsesClientError rateLimited(std::string body, std::optional<double> retryAfter)
    {
        return ChatGPTResponsesClientError(RateLimited{std::move(body), retryAfter});
    }
    static ChatGPTResponsesClientError invalidResponse() { return ChatGPTResponsesClientError(InvalidResponse{}); }
    static ChatGPTResponsesClientError invalidUTF8() { return ChatGPTResponsesClientError(InvalidUTF8{}); }
    static ChatGPTResponsesClientError incompleteStream() { return ChatGPTResponsesClientError(IncompleteStream{}); }

    const Reason& reason() const { return reason_; }
    bool operator==(const ChatGPTResponsesClientError& other) const { return reason_ == other.reason_; }

private:
    explicit ChatGPTResponsesClientError(Reason reason) : DescribedError(describe(reason)), reason_(std::move(reason))
    {
    }

    static std::string describe(const Reason& reason);

    Reason reason_;
};
