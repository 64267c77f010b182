#include "AIRuntimeKit/SingleTurnAIRuntime.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "Support/CancellationError.h"
#include "Support/Overloaded.h"

#include <utility>
#include <vector>

namespace {

// Consecutive deltas grow one text part; text after a tool call starts a new one.
// Every delta counts, an empty one included.
void append(const std::string& delta, std::vector<AIContentPart>& content)
{
    if (!content.empty()) {
        if (auto* last = std::get_if<AIContentPart::Text>(&content.back().value)) {
            last->text += delta;
            return;
        }
    }
    content.push_back(AIContentPart{AIContentPart::Text{delta}});
}

// The run's producer. The model's stream is made with this run's token as parent, so
// stopping the run stops the model; leaving this coroutine (after the completion, or
// with an error) destroys that stream, which stops the model's producer too.
QCoro::Task<> runSingleTurn(AIModelRequest request, std::shared_ptr<AIModel> model,
                            AsyncStream<AIRunEvent>::Continuation continuation, CancellationToken token)
{
    std::vector<AIContentPart> content;
    std::optional<AIUsage> lastUsage;
    token.throwIfCancelled();

    auto events = model->stream(std::move(request), token);
    while (true) {
        // The model's error, or the CancellationError of a stopped run, leaves here
        // unchanged and ends the run's stream.
        auto event = co_await events.next();
        token.throwIfCancelled();
        if (!event) {
            throw AIProviderError::incompleteResponse(model->descriptor().displayName);
        }
        const bool completed =
            std::visit(Overloaded{
                           [&](AIModelEvent::TextDelta& delta) {
                               append(delta.text, content);
                               continuation.yield(AIRunEvent{AIRunEvent::TextDelta{std::move(delta.text)}});
                               return false;
                           },
                           [&](AIToolCall& call) {
                               content.push_back(AIContentPart{call});
                               continuation.yield(AIRunEvent{std::move(call)});
                               return false;
                           },
                           [&](AIUsage& usage) {
                               lastUsage = usage;
                               continuation.yield(AIRunEvent{usage});
                               return false;
                           },
                           [&](AIModelCompletion& completion) {
                               continuation.yield(AIRunEvent{AIRunResult{
                                   .message = AIMessage{AIMessage::Role::assistant, std::move(content)},
                                   .completion = std::move(completion),
                                   .usage = lastUsage,
                               }});
                               return true;
                           },
                       },
                       event->value);
        if (completed) {
            co_return;
        }
    }
}

} // namespace

AsyncStream<AIRunEvent> SingleTurnAIRuntime::run(AIModelRequest request, std::shared_ptr<AIModel> model,
                                                 const CancellationToken& parent)
{
    return AsyncStream<AIRunEvent>::make(
        [request = std::move(request), model = std::move(model)](auto continuation, auto token) {
            return runSingleTurn(request, model, continuation, token);
        },
        parent);
}
