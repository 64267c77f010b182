#pragma once

#include "Support/DescribedError.h"

#include <string>
#include <variant>

// A request the transport refuses to send as it stands. Nothing of it has gone out.
class HTTPRequestError : public DescribedError {
public:
    // A header whose name or value holds CR, LF or NUL: sent as it is, it would end the
    // header early and let the rest pass for headers of its own.
    struct InvalidHeader {
        // Empty when the name itself is at fault.
        std::string name;
        bool operator==(const InvalidHeader&) const = default;
    };

    static HTTPRequestError invalidHeader(std::string name)
    {
        std::string description =
            name.empty()
                ? "A request header name contains a line break or a NUL character, so the request was not sent."
                : "The request header \xE2\x80\x9C" + name
                      + "\xE2\x80\x9D contains a line break or a NUL character, so the request was not sent.";
        return HTTPRequestError(InvalidHeader{std::move(name)}, std::move(description));
    }

    const std::variant<InvalidHeader>& reason() const { return reason_; }

private:
    HTTPRequestError(std::variant<InvalidHeader> reason, std::string description)
        : DescribedError(std::move(description)), reason_(std::move(reason))
    {
    }

    std::variant<InvalidHeader> reason_;
};
