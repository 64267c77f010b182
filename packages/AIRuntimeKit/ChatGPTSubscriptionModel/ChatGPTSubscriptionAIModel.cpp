/*
 * Streams one answer from the ChatGPT Responses client as model events, hiding a stale credential
 * or a short rate limit behind a retry. A request is validated and converted once, a credential is
 * fetched, and then a loop runs attempts until one passes on a completion or a failure is final.
 * Both kinds of retry depend on one shared flag: once text has reached the consumer, nothing is
 * tried again, because a new attempt would repeat that text. Final failures from an attempt are
 * translated into the provider error type, while cancellation stays a cancellation.
 */
#include "ChatGPTSubscriptionModel/ChatGPTSubscriptionAIModel.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "AIRuntimeKit/AIProviderErrorMapping.h"
#include "ChatGPTAuthKit/ChatGPTResponsesClientError.h"
#include "Support/CancellationError.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace {

using Continuation = AsyncStream<AIModelEvent>::Continuation;

// Copies the client's own error out of the exception, or gives nothing for any other type. Callers
// that take a pointer into its reason must keep the returned optional alive as long as the
// pointer.
std::optional<ChatGPTResponsesClientError> clientError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ChatGPTResponsesClientError& clientError) {
        return clientError;
    } catch (...) {
        return std::nullopt;
    }
}

bool isUnauthorized(const std::optional<ChatGPTResponsesClientError>& error)
{
    const auto* server = error ? std::get_if<ChatGPTResponsesClientError::Server>(&error->reason()) : nullptr;
    return server && server->status == 401;
}

// Reads one Responses answer, passing its text on. Returns once the completion has been
// passed on; throws what ended the attempt otherwise.
QCoro::Task<> runAttempt(const AIModelDescriptor& descriptor, ChatGPTResponsesClient& client,
                         const ChatGPTResponsesRequest& providerRequest, const ChatGPTCredential& credential,
                         const Continuation& continuation, const CancellationToken& token, bool& textPassedOn)
{
    auto events = client.streamResponse(providerRequest, credential.accessToken, credential.accountId, token);
    while (auto event = co_await events.next()) {
        token.throwIfCancelled();
        if (const auto* delta = std::get_if<ChatGPTResponsesEvent::OutputTextDelta>(&event->value)) {
            // Empty deltas are dropped and do not set the flag, so an attempt that brought only
            // these can still be retried.
            if (!delta->text.empty()) {
                continuation.yield(AIModelEvent{AIModelEvent::TextDelta{delta->text}});
                textPassedOn = true;
            }
        } else if (const auto* failed = std::get_if<ChatGPTResponsesEvent::Failed>(&event->value)) {
            // The client fails right after this event; its error must not replace the
            // backend's own message.
            throw AIProviderError::requestFailed(descriptor.displayName, failed->message);
        } else if (const auto* incomplete = std::get_if<ChatGPTResponsesEvent::Incomplete>(&event->value)) {
            // An answer cut short by a length limit or a filter keeps the text it brought and says
            // why. Without text, or for any other reason or none, the answer failed.
            const auto reason = incomplete->reason ? AIFinishReason::cutShort(*incomplete->reason) : std::nullopt;
            // For example, "max_output_tokens" after some text completes the answer with the
            // reason Length; the same word before any text throws the backend's message.
            if (!textPassedOn || !reason) {
                throw AIProviderError::requestFailed(descriptor.displayName, incomplete->message);
            }
            continuation.yield(AIModelEvent{AIModelCompletion{reason, std::nullopt}});
            co_return;
        } else if (std::holds_alternative<ChatGPTResponsesEvent::Completed>(event->value)) {
            continuation.yield(AIModelEvent{AIModelCompletion{}});
            co_return;
        }
    }
    // Events can also run out because of a cancellation, so that is checked first; otherwise it
    // would be reported as an incomplete response.
    token.throwIfCancelled();
    throw AIProviderError::incompleteResponse(descriptor.displayName);
}

// The descriptor, request, continuation and token are taken by value, so the coroutine frame keeps
// them across suspensions. The three pointers are not owned, and their targets must outlive the
// coroutine.
QCoro::Task<> streamModel(AIModelDescriptor descriptor, ChatGPTCredentialProviding* credentialProvider,
                          ChatGPTResponsesClient* client, Clock* clock, AIModelRequest request,
                          Continuation continuation, CancellationToken token)
{
    token.throwIfCancelled();
    // Validation comes before the credential is asked for, so a request the model cannot take
    // fails without a lookup or a renewal.
    const auto providerRequest =
        ChatGPTSubscriptionAIModel::makeProviderRequest(descriptor, request.validatedSingleTurnPrompt(descriptor));
    auto credential = co_await credentialProvider->credential(false);
    token.throwIfCancelled();

    // These flags live outside the loop, so each kind of retry happens at most once per stream.
    // The longest run is three attempts: the first, one after a renewal and one after a rate
    // limit.
    bool refreshForced = false;
    bool rateLimitRetried = false;
    bool textPassedOn = false;
    while (true) {
        // The failure is stored and handled after the catch block, because C++ does not allow
        // co_await inside a handler and both kinds of retry need it.
        std::exception_ptr failure;
        try {
            co_await runAttempt(descriptor, *client, providerRequest, credential, continuation, token, textPassedOn);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }

        const auto refusal = clientError(failure);
        // A 401 leads to one forced renewal; a second 401 means the renewed credential was refused
        // too, so the user has to sign in. After text has been passed on, a 401 skips this branch
        // and is mapped like other failures.
        if (isUnauthorized(refusal) && !textPassedOn) {
            if (refreshForced) {
                throw AIProviderError::authenticationRequired(descriptor.displayName);
            }
            // This runs outside the try block, so a failed renewal ends the stream with the
            // credential provider's own error, unmapped.
            credential = co_await credentialProvider->credential(true);
            refreshForced = true;
            token.throwIfCancelled();
            continue;
        }

        const auto* rateLimit =
            refusal ? std::get_if<ChatGPTResponsesClientError::RateLimited>(&refusal->reason()) : nullptr;
        // A used-up usage limit is left out because a quick retry would not lift it. It falls
        // through to the mapping below and is reported as rate limited, with its hint.
        if (rateLimit && !rateLimitRetried && !textPassedOn
            && !ChatGPTSubscriptionAIModel::isUsageLimitReached(failure)) {
            const auto hint = rateLimit->retryAfter;
            // A hint that is not a number compares false both ways and is never waited out.
            const bool retryAtOnce = !hint || *hint <= 0;
            // The limit itself still counts as a short wait. A longer hint is not waited out; the
            // error goes to the user with the hint in it.
            const bool waitFirst = hint && *hint > 0 && *hint <= ChatGPTSubscriptionAIModel::longestRateLimitWait;
            if (retryAtOnce || waitFirst) {
                if (waitFirst) {
                    co_await clock->sleep(secondsDuration(*hint), token);
                }
                token.throwIfCancelled();
                rateLimitRetried = true;
                continue;
            }
        }

        // Errors that are already provider errors, such as those thrown by runAttempt, pass
        // through unchanged.
        std::rethrow_exception(ChatGPTSubscriptionAIModel::mappedTransportError(failure, descriptor.displayName));
    }
}

} // namespace

ChatGPTSubscriptionAIModel::ChatGPTSubscriptionAIModel(AIModelDescriptor descriptor,
                                                       ChatGPTCredentialProviding& credentialProvider,
                                                       ChatGPTResponsesClient& client, Clock& clock)
    : descriptor_(std::move(descriptor)), credentialProvider_(credentialProvider), client_(client), clock_(clock)
{
}

AsyncStream<AIModelEvent> ChatGPTSubscriptionAIModel::stream(AIModelRequest request, const CancellationToken& parent)
{
    // The producer captures a copy of the descriptor and pointers to its collaborators, not
    // `this`, so it does not depend on the model object itself. The credential provider, client
    // and clock must stay alive while it runs.
    return AsyncStream<AIModelEvent>::make(
        [descriptor = descriptor_, credentialProvider = &credentialProvider_, client = &client_, clock = &clock_,
         request = std::move(request)](auto continuation, auto token) {
            return streamModel(descriptor, credentialProvider, client, clock, request, continuation, token);
        },
        parent);
}

ChatGPTResponsesRequest ChatGPTSubscriptionAIModel::makeProviderRequest(const AIModelDescriptor& descriptor,
                                                                        const ValidatedSingleTurnPrompt& prompt)
{
    auto instructions = prompt.systemInstructions.value_or("");
    if (prompt.imageURL) {
        return ChatGPTResponsesRequest(descriptor.modelIdentifier, std::move(instructions), prompt.userInput,
                                       *prompt.imageURL);
    }
    return ChatGPTResponsesRequest(descriptor.modelIdentifier, std::move(instructions), prompt.userInput);
}

std::exception_ptr ChatGPTSubscriptionAIModel::mappedTransportError(std::exception_ptr error,
                                                                    const std::string& provider)
{
    // With this wording choice, a described error keeps its own sentence, while a plain standard
    // exception gets the general one and its what() text is not shown.
    return providerErrorFor<ChatGPTResponsesClientError>(error, provider, OtherErrorMessage::description);
}

// Tells a used-up usage limit from a passing rate limit by searching the refusal's body text. Any
// error other than the client's RateLimited gives false.
bool ChatGPTSubscriptionAIModel::isUsageLimitReached(std::exception_ptr error)
{
    const auto refusal = clientError(error);
    const auto* rateLimit =
        refusal ? std::get_if<ChatGPTResponsesClientError::RateLimited>(&refusal->reason()) : nullptr;
    if (!rateLimit) {
        return false;
    }
    // The markers are ASCII, so lower-casing ASCII letters finds every spelling of them.
    std::string body = rateLimit->body;
    // Testing A to Z directly keeps the locale out of it and leaves the bytes of non-ASCII
    // characters as they are.
    std::transform(body.begin(), body.end(), body.begin(), [](char character) {
        return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
    });
    // The markers must be written in lower case, since the body is lowered before the search:
    // "Usage Limit" matches the third, but "usage-limit" matches none.
    constexpr std::array<std::string_view, 3> markers{"usage_limit_reached", "gousagelimit", "usage limit"};
    return std::any_of(markers.begin(), markers.end(),
                       [&](std::string_view marker) { return body.find(marker) != std::string::npos; });
}
