#pragma once

#include "Support/DescribedError.h"

#include <string>
#include <variant>

// What the page client reports about a refused or unusable answer.
class NotionClientError : public DescribedError {
public:
    // A status outside 200–299 and the body as UTF-8 text (empty when the bytes are not
    // valid UTF-8). The description prefers Notion's own "message".
    struct Server {
        int status;
        std::string body;
        bool operator==(const Server&) const = default;
    };
    // Not an HTTP answer, or a success answer without a string "id".
    struct InvalidResponse {
        bool operator==(const InvalidResponse&) const = default;
    };
    using Reason = std::variant<Server, InvalidResponse>;

    static NotionClientError server(int status, std::string body)
    {
        return NotionClientError(Server{status, std::move(body)});
    }
    static NotionClientError invalidResponse() { return NotionClientError(InvalidResponse{}); }

    const Reason& reason() const { return reason_; }

    bool operator==(const NotionClientError& other) const { return reason_ == other.reason_; }

private:
    explicit NotionClientError(Reason reason) : DescribedError(describe(reason)), reason_(std::move(reason)) {}

    static std::string describe(const Reason& reason);

    Reason reason_;
};
