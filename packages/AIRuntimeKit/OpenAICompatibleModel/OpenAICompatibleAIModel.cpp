#include "OpenAICompatibleModel/OpenAICompatibleAIModel.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "AIRuntimeKit/AIProviderErrorMapping.h"
#include "OpenAICompatibleKit/OpenAICompatibleClientError.h"

namespace {

using Continuation = AsyncStream<AIModelEvent>::Continuation;

// Passes the client's events on; returns once the answer is complete. An answer whose
// last finish reason says it was cut short completes with that reason.
QCoro::Task<> relayCompletion(AsyncStream<ChatCompletionStreamEvent>& events, const std::string& provider,
                              const Continuation& continuation, const CancellationToken& token)
{
    std::optional<AIFinishReason> cutShort;
    while (true) {
        auto event = co_await events.next();
        if (!event) {
            token.throwIfCancelled();
            throw AIProviderError::incompleteResponse(provider);
        }
        token.throwIfCancelled();
        if (const auto* delta = std::get_if<ChatCompletionStreamEvent::TextDelta>(&event->value)) {
            continuation.yield(AIModelEvent{AIModelEvent::TextDelta{delta->text}});
        } else if (const auto* failed = std::get_if<ChatCompletionStreamEvent::Failed>(&event->value)) {
            throw AIProviderError::requestFailed(provider, failed->message);
        } else if (const auto* finish = std::get_if<ChatCompletionStreamEvent::FinishReason>(&event->value)) {
            cutShort = AIFinishReason::cutShort(finish->reason);
        } else if (std::holds_alternative<ChatCompletionStreamEvent::Completed>(event->value)) {
            continuation.yield(AIModelEvent{AIModelCompletion{cutShort, std::nullopt}});
            co_return;
        }
    }
}

QCoro::Task<> streamModel(AIModelDescriptor descriptor, OpenAICompatibleConnection connection,
                          OpenAICompatibleClient* client, AIModelRequest request, Continuation continuation,
                          CancellationToken token)
{
    std::exception_ptr failure;
    try {
        token.throwIfCancelled();
        const auto prompt = request.validatedSingleTurnPrompt(descriptor);
        auto providerRequest = OpenAICompatibleAIModel::makeProviderRequest(descriptor, prompt);
        token.throwIfCancelled();
        auto events = client->streamChatCompletion(std::move(providerRequest), connection, token);
        co_await relayCompletion(events, descriptor.displayName, continuation, token);
    } catch (...) {
        failure = OpenAICompatibleAIModel::mapped(std::current_exception(), descriptor.displayName);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

OpenAICompatibleAIModel::OpenAICompatibleAIModel(AIModelDescriptor descriptor, OpenAICompatibleConnection connection,
                                                 OpenAICompatibleClient& client)
    : descriptor_(std::move(descriptor)), connection_(std::move(connection)), client_(client)
{
}

AsyncStream<AIModelEvent> OpenAICompatibleAIModel::stream(AIModelRequest request, const CancellationToken& parent)
{
    return AsyncStream<AIModelEvent>::make(
        [descriptor = descriptor_, connection = connection_, client = &client_,
         request = std::move(request)](auto continuation, auto token) {
            return streamModel(descriptor, connection, client, request, continuation, token);
        },
        parent);
}

ChatCompletionRequest OpenAICompatibleAIModel::makeProviderRequest(const AIModelDescriptor& descriptor,
                                                                   const ValidatedSingleTurnPrompt& prompt)
{
    const std::string instructions = prompt.systemInstructions.value_or("");
    if (prompt.imageURL) {
        return ChatCompletionRequest(descriptor.modelIdentifier, instructions, prompt.userInput, *prompt.imageURL);
    }
    return ChatCompletionRequest(descriptor.modelIdentifier, instructions, prompt.userInput);
}

std::exception_ptr OpenAICompatibleAIModel::mapped(std::exception_ptr error, const std::string& provider)
{
    return providerErrorFor<OpenAICompatibleClientError>(error, provider, OtherErrorMessage::descriptionOrText);
}
