#pragma once

#include "AIRuntimeKit/AIProviderError.h"
#include "Support/CancellationError.h"
#include "Support/DescribedError.h"
#include "Support/HTTPRequestError.h"
#include "Support/HTTPTransportError.h"

#include <exception>
#include <string>
#include <variant>

// How an adapter words a failure that is neither its client's nor the transport's.
enum class OtherErrorMessage {
    // Always "The request could not be completed.".
    requestNotCompleted,
    // A described error's own sentence; anything else "The request could not be completed.".
    description,
    // A described error's own sentence, a standard exception's text; anything else
    // "The request could not be completed.".
    descriptionOrText,
};

// The error that ends a provider adapter's stream, for any error the validation, the client
// or the transport raised; every adapter maps in this order. A cancellation stays a
// cancellation and an AIProviderError passes unchanged. Of the client's own errors
// (`ClientError`), an incomplete stream becomes `incompleteResponse`, a rate limit (for a
// client that reports one) `rateLimited` with its hint, and any other `requestFailed` with
// the client's sentence. A failed transport is `unreachable`; a request the transport
// refused to send is `requestFailed` with its sentence; anything else is `requestFailed`
// worded as `other` says. `provider` is the descriptor's display name.
template <typename ClientError>
std::exception_ptr providerErrorFor(std::exception_ptr error, const std::string& provider, OtherErrorMessage other)
{
    constexpr const char* requestNotCompleted = "The request could not be completed.";
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return std::make_exception_ptr(CancellationError());
    } catch (const AIProviderError&) {
        return error;
    } catch (const ClientError& clientError) {
        const auto& reason = clientError.reason();
        if (std::holds_alternative<typename ClientError::IncompleteStream>(reason)) {
            return std::make_exception_ptr(AIProviderError::incompleteResponse(provider));
        }
        if constexpr (requires { typename ClientError::RateLimited; }) {
            if (const auto* rateLimit = std::get_if<typename ClientError::RateLimited>(&reason)) {
                return std::make_exception_ptr(AIProviderError::rateLimited(provider, rateLimit->retryAfter));
            }
        }
        return std::make_exception_ptr(AIProviderError::requestFailed(provider, clientError.description()));
    } catch (const HTTPTransportError&) {
        return std::make_exception_ptr(AIProviderError::unreachable(provider));
    } catch (const HTTPRequestError& refused) {
        return std::make_exception_ptr(AIProviderError::requestFailed(provider, refused.description()));
    } catch (const DescribedError& described) {
        const bool described_ = other != OtherErrorMessage::requestNotCompleted;
        return std::make_exception_ptr(
            AIProviderError::requestFailed(provider, described_ ? described.description() : requestNotCompleted));
    } catch (const std::exception& exception) {
        const bool withText = other == OtherErrorMessage::descriptionOrText;
        return std::make_exception_ptr(
            AIProviderError::requestFailed(provider, withText ? exception.what() : requestNotCompleted));
    } catch (...) {
        return std::make_exception_ptr(AIProviderError::requestFailed(provider, requestNotCompleted));
    }
}
