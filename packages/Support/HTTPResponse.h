#pragma once

#include "Support/AsyncStream.h"
#include "Support/HTTPRequest.h"

#include <string>
#include <vector>

// The head of an HTTP response and its body, which streams in as it arrives. The body
// stream ends normally at the end of the body and fails with HTTPTransportError (or
// CancellationError) when the transfer breaks off.
struct HTTPResponse {
    int statusCode = 0;
    std::vector<HTTPRequest::Header> headers;
    AsyncStream<std::string> body;
};
