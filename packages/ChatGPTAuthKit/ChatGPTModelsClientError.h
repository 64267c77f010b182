#pragma once

#include "Support/DescribedError.h"

#include <string>
#include <variant>

// What the model-catalogue client reports about a refused or unusable answer. The
// description names only the status: the body stays out of sight.
class ChatGPTModelsClientError : public DescribedError {
public:
    // A status outside 200–299 and the first 64 KiB of the body read as UTF-8 text
    // (each ill-formed sequence replaced by U+FFFD).
    struct Server {
        int status;
        std::string body;
        bool operator==(const Server&) const = default;
    };
    // The catalogue's address cannot be formed, or the answer is not an HTTP answer.
    struct InvalidResponse {
        bool operator==(const InvalidResponse&) const = default;
    };
    // A success answer that is not a JSON object with a "models" array.
    struct InvalidPayload {
        bool operator==(const InvalidPayload&) const = default;
    };
    using Reason = std::variant<Server, InvalidResponse, InvalidPayload>;

    static ChatGPTModelsClientError server(int status, std::string body)
    {
        return ChatGPTModelsClientError(Server{status, std::move(body)});
    }
    static ChatGPTModelsClientError invalidResponse() { return ChatGPTModelsClientError(InvalidResponse{}); }
    static ChatGPTModelsClientError invalidPayload() { return ChatGPTModelsClientError(InvalidPayload{}); }

    const Reason& reason() const { return reason_; }

    bool operator==(const ChatGPTModelsClientError& other) const { return reason_ == other.reason_; }

private:
    explicit ChatGPTModelsClientError(Reason reason) : DescribedError(describe(reason)), reason_(std::move(reason)) {}

    static std::string describe(const Reason& reason);

    Reason reason_;
};
