#include "AIRuntimeKit/TextPieceRelay.h"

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
