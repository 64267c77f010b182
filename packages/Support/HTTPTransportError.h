#pragma once

#include "Support/DescribedError.h"

#include <string>
#include <variant>

// A transfer that failed below HTTP: no connection, a broken connection, a TLS
// failure, or no data within the request's inactivity limit. A cancelled transfer is
// a CancellationError instead, never this.
class HTTPTransportError : public DescribedError {
public:
    struct TimedOut {
        bool operator==(const TimedOut&) const = default;
    };
    struct ConnectionFailed {
        std::string message;
        bool operator==(const ConnectionFailed&) const = default;
    };

    static HTTPTransportError timedOut() { return HTTPTransportError(TimedOut{}, "The request timed out."); }
    static HTTPTransportError connectionFailed(std::string message)
    {
        return HTTPTransportError(ConnectionFailed{message}, message);
    }

    const std::variant<TimedOut, ConnectionFailed>& reason() const { return reason_; }

private:
    HTTPTransportError(std::variant<TimedOut, ConnectionFailed> reason, std::string description)
        : DescribedError(std::move(description)), reason_(std::move(reason))
    {
    }

    std::variant<TimedOut, ConnectionFailed> reason_;
};
