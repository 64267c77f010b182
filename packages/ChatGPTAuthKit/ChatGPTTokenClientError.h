#pragma once

#include "Support/DescribedError.h"

#include <string>
#include <variant>

// What the token client reports about a refused or unusable answer. The description
// names only the status: the body stays out of sight.
class ChatGPTTokenClientError : public DescribedError {
public:
    // A status outside 200–299 and the first 64 KiB of the body as UTF-8 text (empty
    // when those bytes are not valid UTF-8).
    struct Server {
        int status;
        std::string body;
        bool operator==(const Server&) const = default;
    };
    // A success answer that is not the grant's JSON.
    struct InvalidResponse {
        bool operator==(const InvalidResponse&) const = default;
    };
    using Reason = std::variant<Server, InvalidResponse>;

    static ChatGPTTokenClientError server(int status, std::string body)
    {
        return ChatGPTTokenClientError(Server{status, std::move(body)});
    }
    static ChatGPTTokenClientError invalidResponse() { return ChatGPTTokenClientError(InvalidResponse{}); }

    const Reason& reason() const { return reason_; }

    // Whether a failed refresh can never succeed with the same refresh token: status
    // 401, or an error code in the body saying the refresh token expired, was reused or
    // was invalidated (in any letter case).
    bool isPermanentRefreshFailure() const;

    bool operator==(const ChatGPTTokenClientError& other) const { return reason_ == other.reason_; }

private:
    explicit ChatGPTTokenClientError(Reason reason) : DescribedError(describe(reason)), reason_(std::move(reason)) {}

    static std::string describe(const Reason& reason);

    Reason reason_;
};
