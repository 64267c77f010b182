#include "GeminiModel/HTTPGeminiInteractionsClient.h"

#include "AIRuntimeKit/AIClientExchange.h"
#include "GeminiModel/GeminiClientError.h"
#include "GeminiModel/GeminiErrorEnvelope.h"
#include "GeminiModel/GeminiStreamEvent.h"
#include "Support/HTTPBodyLineSplitter.h"
#include "Support/JsonDecodingError.h"
#include "Support/JsonFields.h"
#include "Support/JsonStyle.h"
#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>

namespace {

using Continuation = AsyncStream<AIModelEvent>::Continuation;

// Reads the data lines of one answer and yields its text, then its completion; remembers
// whether any text came.
class InteractionEventReader {
public:
    InteractionEventReader(int status, const Continuation& continuation) : status_(status), continuation_(continuation)
    {
    }

    // Handles one line (with or without its terminator); returns false once the
    // interaction ended with text. Throws GeminiClientError.
    bool read(std::string_view rawLine)
    {
        const std::string line = replacingInvalidUtf8(withoutTerminator(rawLine));
        constexpr std::string_view prefix = "data:";
        if (!line.starts_with(prefix)) {
            return true;
        }
        const std::string payload = trimmingSpacesAndTabs(std::string_view(line).substr(prefix.size()));
        if (payload.empty() || payload == "[DONE]") {
            return true;
        }
        GeminiStreamEvent event;
        try {
            event = GeminiStreamEvent::fromJson(parseJson(payload));
        } catch (const JsonDecodingError&) {
            throw GeminiClientError::invalidStream();
        }
        if (!event.eventType) {
            return true;
        }
        if (*event.eventType == "error") {
            throw GeminiClientError::server(status_, event.error ? event.error->message : std::nullopt);
        }
        if (*event.eventType == "step.start") {
            // A model's answer may bring its first words with its step; a thought step's
            // content is never the answer.
            if (event.step && event.step->type == "model_output") {
                for (const auto& content : event.step->content) {
                    if (content.type == "text" && content.text) {
                        yieldText(*content.text);
                    }
                }
            }
            return true;
        }
        if (*event.eventType == "step.delta") {
            if (event.delta && event.delta->type == "text" && event.delta->text) {
                yieldText(*event.delta->text);
            }
            return true;
        }
        if (*event.eventType == "interaction.completed" && event.interaction) {
            // An interaction left incomplete stopped at the model's output limit.
            const bool completed = event.interaction->status == "completed";
            const bool incomplete = event.interaction->status == "incomplete";
            if (!completed && !incomplete) {
                return true;
            }
            if (!textSeen_) {
                throw GeminiClientError::incompleteStream();
            }
            const auto finishReason =
                incomplete ? std::optional(AIFinishReason{AIFinishReason::Length{}}) : std::nullopt;
            continuation_.yield(AIModelEvent{AIModelCompletion{finishReason, std::nullopt}});
            return false;
        }
        return true;
    }

private:
    void yieldText(const std::string& text)
    {
        if (!text.empty()) {
            textSeen_ = true;
            continuation_.yield(AIModelEvent{AIModelEvent::TextDelta{text}});
        }
    }

    static std::string_view withoutTerminator(std::string_view line)
    {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        return line;
    }

    int status_;
    const Continuation& continuation_;
    bool textSeen_ = false;
};

QCoro::Task<> exchange(HTTPTransport* transport, std::chrono::milliseconds inactivityTimeout, std::string url,
                       GeminiGenerationRequest request, std::string apiKey, Continuation continuation,
                       CancellationToken token)
{
    HTTPRequest httpRequest;
    httpRequest.url = std::move(url);
    httpRequest.method = "POST";
    httpRequest.inactivityTimeout = inactivityTimeout;
    httpRequest.setHeader("x-goog-api-key", std::move(apiKey));
    httpRequest.setHeader("Accept", "text/event-stream");
    httpRequest.setHeader("Content-Type", "application/json");
    httpRequest.body = declarationOrderJson(request.toJson());

    HTTPResponse response = co_await transport->send(std::move(httpRequest), token);
    token.throwIfCancelled();
    co_await throwIfRefused<GeminiClientError, GeminiErrorEnvelope>(
        response, HTTPGeminiInteractionsClient::errorBodyLimit, token);

    InteractionEventReader reader(response.statusCode, continuation);
    HTTPBodyLineSplitter lines(HTTPBodyLineSplitter::LineBreaks::carriageReturnOrLineFeed);
    const auto readLine = [&](std::string_view line) {
        token.throwIfCancelled();
        return reader.read(line);
    };
    while (auto chunk = co_await response.body.next()) {
        if (!lines.append(*chunk, readLine)) {
            co_return;
        }
    }
    if (!lines.finish(readLine)) {
        co_return;
    }
    throw GeminiClientError::incompleteStream();
}

} // namespace

AsyncStream<AIModelEvent> HTTPGeminiInteractionsClient::stream(GeminiGenerationRequest request, std::string apiKey,
                                                               const CancellationToken& parent)
{
    return AsyncStream<AIModelEvent>::make(
        [transport = &transport_, timeout = inactivityTimeout_, url = endpointURL_, request = std::move(request),
         apiKey = std::move(apiKey)](auto continuation, auto token) {
            return runCancellationPreserving(token, exchange, transport, timeout, url, request, apiKey, continuation);
        },
        parent);
}
