#pragma once

#include "Support/CancellationError.h"
#include "Support/CancellationToken.h"
#include "Support/HTTPBodyReading.h"
#include "Support/HTTPResponse.h"

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <exception>
#include <string>
#include <utility>

// What a provider's streaming client does around its exchange, the same for every provider.

// Checks an answer before its events are read: a status that is no HTTP status is an
// invalid response; one outside 200–299 is the provider's refusal, carrying the message its
// error envelope (`Envelope::message`) finds in the first `errorBodyLimit` bytes of the body.
template <typename ClientError, typename Envelope>
QCoro::Task<> throwIfRefused(HTTPResponse& response, std::size_t errorBodyLimit, CancellationToken token)
{
    const int status = response.statusCode;
    if (status < 100 || status > 599) {
        throw ClientError::invalidResponse();
    }
    if (status < 200 || status > 299) {
        const std::string errorBody = co_await readBodyPrefix(response.body, errorBodyLimit);
        token.throwIfCancelled();
        throw ClientError::server(status, Envelope::message(errorBody));
    }
}

// The error a client's stream ends with: whatever broke after the consumer stopped
// listening is reported as the stop.
inline std::exception_ptr cancellationPreserving(std::exception_ptr failure, const CancellationToken& token)
{
    return token.isCancelled() ? std::make_exception_ptr(CancellationError()) : failure;
}

// Runs a client's exchange (a coroutine taking the arguments and then the token) unless the
// consumer has already stopped, ending with the error `cancellationPreserving` gives.
template <typename Exchange, typename... Arguments>
QCoro::Task<> runCancellationPreserving(CancellationToken token, Exchange exchange, Arguments... arguments)
{
    std::exception_ptr failure;
    try {
        token.throwIfCancelled();
        co_await exchange(std::move(arguments)..., token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::rethrow_exception(cancellationPreserving(failure, token));
    }
}
