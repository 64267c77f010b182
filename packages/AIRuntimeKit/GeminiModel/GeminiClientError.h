#pragma once

#include "Support/DescribedError.h"

#include <optional>
#include <string>
#include <variant>

// What the Gemini client reports about a refused or broken answer.
class GeminiClientError : public DescribedError {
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
    struct InvalidStream {
        bool operator==(const InvalidStream&) const = default;
    };
    struct IncompleteStream {
        bool operator==(const IncompleteStream&) const = default;
    };
    using Reason = std::variant<Server, InvalidResponse, InvalidStream, IncompleteStream>;

    static GeminiClientError server(int status, std::optional<std::string> message)
    {
        return GeminiClientError(Server{status, std::move(message)});
    }
    static GeminiClientError invalidResponse() { return GeminiClientError(InvalidResponse{}); }
    static GeminiClientError invalidStream() { return GeminiClientError(InvalidStream{}); }
    static GeminiClientError incompleteStream() { return GeminiClientError(IncompleteStream{}); }

    const Reason& reason() const { return reason_; }

    bool operator==(const GeminiClientError& other) const { return reason_ == other.reason_; }

private:
    explicit GeminiClientError(Reason reason) : DescribedError(describe(reason)), reason_(std::move(reason)) {}

    static std::string describe(const Reason& reason);

    Reason reason_;
};
