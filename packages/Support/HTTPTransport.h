#pragma once

#include "Support/CancellationToken.h"
#include "Support/HTTPRequest.h"
#include "Support/HTTPResponse.h"

#include <qcoro/qcorotask.h>

// Sends HTTP requests. The request starts at once; the task resumes when the
// response head has arrived, and the body then streams. Any status is an answer, a 3xx
// the request's redirect policy does not follow and a 407 included. Cancelling `token`
// (or the body stream) aborts the transfer at once and closes its connection. A request
// with a header that holds CR, LF or NUL throws HTTPRequestError before anything is sent;
// failures before the head throw HTTPTransportError or CancellationError. Main thread only.
class HTTPTransport {
public:
    virtual ~HTTPTransport() = default;
    virtual QCoro::Task<HTTPResponse> send(HTTPRequest request, CancellationToken token) = 0;
};
