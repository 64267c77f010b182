#pragma once

#include <optional>
#include <string>
#include <string_view>

// Reads what the sign-in's loopback listener received.
struct HTTPCallbackRequest {
    HTTPCallbackRequest() = delete;

    // The request target (path and query, still percent-encoded) of the first non-empty
    // line when that line is "GET <target> HTTP/1.x" with an origin-form target without
    // a fragment; otherwise nothing. Runs of spaces separate the parts; tabs do not.
    static std::optional<std::string> requestTarget(std::string_view rawRequest);
};
