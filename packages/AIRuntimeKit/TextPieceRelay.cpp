#include "AIRuntimeKit/TextPieceRelay.h"

#include "AIRuntimeKit/AIProviderError.h"

QCoro::Task<> relayTextPieces(AsyncStream<std::string>& pieces, const AsyncStream<AIModelEvent>::Continuation& continuation,
                              const CancellationToken& token)
{
    while (auto piece = co_await pieces.next()) {
        token.throwIfCancelled();
        continuation.yield(AIModelEvent{AIModelEvent::TextDelta{std::move(*piece)}});
    }
    token.throwIfCancelled();
    continuation.yield(AIModelEvent{AIModelCompletion{}});
}

QCoro::Task<> streamTextOnlyPrompt(AIModelDescriptor descriptor, AIModelRequest request,
                                   AsyncStream<AIModelEvent>::Continuation continuation, CancellationToken token,
                                   TextPieceSource source, AdapterErrorMapping mapError)
{
    std::exception_ptr failure;
    try {
        token.throwIfCancelled();
        const auto prompt = request.validatedSingleTurnPrompt(descriptor);
        // These providers get text only, whatever the descriptor claims.
        if (prompt.imageURL) {
            throw AIProviderError::unsupportedCapability(descriptor.displayName, "image input");
        }
        token.throwIfCancelled();
        auto pieces = source(prompt, token);
        co_await relayTextPieces(pieces, continuation, token);
    } catch (...) {
        failure = mapError(std::current_exception(), descriptor.displayName);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
