#pragma once

#include "Support/HTTPRedirectPolicy.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One HTTP request as the transport sends it. The URL is used exactly as given.
struct HTTPRequest {
    using Header = std::pair<std::string, std::string>;

    std::string url;
    std::string method = "GET";
    std::vector<Header> headers;
    std::string body;
    // The longest wait for further data on the connection (not a limit on the whole
    // exchange); past it the transfer fails with HTTPTransportError::timedOut.
    std::chrono::milliseconds inactivityTimeout{60'000};
    // Which redirects are followed; by default none (see HTTPRedirectPolicy).
    HTTPRedirectPolicy redirectPolicy;

    // Replaces an earlier header of the same name (compared without regard to case),
    // or adds it at the end.
    void setHeader(std::string name, std::string value);
    std::optional<std::string> header(std::string_view name) const;
    // Throws HTTPRequestError when a header's name or value holds CR, LF or NUL, which
    // would let the rest of it pass for headers of its own. Transports check this before
    // they send anything.
    void validateHeaders() const;

    bool operator==(const HTTPRequest&) const = default;
};
