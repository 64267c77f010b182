/*
 * Holds the reason a chat completion failed in two forms: a typed variant that code can branch on,
 * and a text handed to the DescribedError base. The static factories wrap one alternative each and
 * pass it to the private constructor, which derives the text from that same reason, so the two
 * forms agree.
 */
#pragma once

#include "Support/DescribedError.h"

#include <optional>
#include <string>
#include <variant>

// What the chat-completions client reports about a refused or broken answer.
class OpenAICompatibleClientError : public DescribedError {
public:
    // A status outside 200–299, or an error reported inside a 2xx stream.
    struct Server {
        int status;
        std::optional<std::string> message;
        bool operator==(const Server&) const = default;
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
    using Reason = std::variant<Server, InvalidResponse, InvalidUTF8, IncompleteStream>;

    static OpenAICompatibleClientError server(int status, std::optional<std::string> message)
    {
        return OpenAICompatibleClientError(Server{status, std::move(message)});
    }
    static OpenAICompatibleClientError invalidResponse() { return OpenAICompatibleClientError(InvalidResponse{}); }
    static OpenAICompatibleClientError invalidUTF8() { return OpenAICompatibleClientError(InvalidUTF8{}); }
    static OpenAICompatibleClientError incompleteStream() { return OpenAICompatibleClientError(IncompleteStream{}); }

    const Reason& reason() const { return reason_; }

private:
    // The base is initialized before reason_, so describe reads the parameter while it is still
    // intact; the move into the member comes last.
    explicit OpenAICompatibleClientError(Reason reason) : DescribedError(describe(reason)), reason_(std::move(reason))
    {
    }

    // Static because it runs before reason_ has been constructed.
    static std::string describe(const Reason& reason);

    Reason reason_;
};
