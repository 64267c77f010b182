#include "ClaudeModel/HTTPClaudeMessagesClient.h"

#include "AIRuntimeKit/AIClientExchange.h"
#include "ClaudeModel/ClaudeClientError.h"
#include "ClaudeModel/ClaudeErrorEnvelope.h"
#include "ClaudeModel/ClaudeStreamEvent.h"
#include "Support/HTTPBodyLineSplitter.h"
#include "Support/JsonDecodingError.h"
#include "Support/JsonFields.h"
#include "Support/JsonStyle.h"
#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>

namespace {

using Continuation = AsyncStream<AIModelEvent>::Continuation;

constexpr std::string_view dataPrefix = "data:";

std::string_view withoutLineBreak(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// Reads the events of a successful answer, one line at a time.
class EventReader {
public:
    EventReader(int status, const Continuation& continuation, const CancellationToken& token)
        : status_(status), continuation_(continuation), token_(token)
    {
    }

    // Returns false once "message_stop" ends the answer.
    bool read(std::string_view rawLine)
    {
        token_.throwIfCancelled();
        const std::string line = replacingInvalidUtf8(withoutLineBreak(rawLine));
        if (!line.starts_with(dataPrefix)) {
            return true;
        }
        const std::string payload = trimmingSpacesAndTabs(std::string_view(line).substr(dataPrefix.size()));
        if (payload.empty()) {
            return true;
        }
        ClaudeStreamEvent event;
        try {
            event = ClaudeStreamEvent::fromJson(parseJson(payload));
        } catch (const JsonDecodingError&) {
            throw ClaudeClientError::invalidStream();
        }
        if (!event.type) {
            return true;
        }
        if (*event.type == "error") {
            throw ClaudeClientError::server(status_, event.error ? event.error->message : std::nullopt);
        }
        if (*event.type == "content_block_delta") {
            if (event.delta && event.delta->type == "text_delta" && event.delta->text && !event.delta->text->empty()) {
                continuation_.yield(AIModelEvent{AIModelEvent::TextDelta{*event.delta->text}});
                sawText_ = true;
            }
            return true;
        }
        if (*event.type == "message_delta") {
            if (event.delta && event.delta->stopReason) {
                stopReason_ = event.delta->stopReason;
            }
            return true;
        }
        if (*event.type == "message_stop") {
            stopped_ = true;
            return false;
        }
        return true;
    }

    // Whether the answer ended as it should: text, then "message_stop".
    bool isComplete() const { return stopped_ && sawText_; }

    // The completion of a complete answer: an answer cut at the token limit or refused says so.
    AIModelCompletion completion() const
    {
        return {stopReason_ ? AIFinishReason::cutShort(*stopReason_) : std::nullopt, std::nullopt};
    }

private:
    int status_;
    const Continuation& continuation_;
    const CancellationToken& token_;
    bool sawText_ = false;
    bool stopped_ = false;
    std::optional<std::string> stopReason_;
};

QCoro::Task<> exchange(HTTPTransport* transport, std::chrono::milliseconds inactivityTimeout, std::string url,
                       ClaudeMessageRequest request, std::string apiKey, Continuation continuation,
                       CancellationToken token)
{
    HTTPRequest httpRequest;
    httpRequest.url = std::move(url);
    httpRequest.method = "POST";
    httpRequest.inactivityTimeout = inactivityTimeout;
    httpRequest.setHeader("x-api-key", std::move(apiKey));
    httpRequest.setHeader("anthropic-version", std::string(ClaudeAPIConfiguration::apiVersion));
    httpRequest.setHeader("Accept", "text/event-stream");
    httpRequest.setHeader("Content-Type", "application/json");
    httpRequest.body = declarationOrderJson(request.toJson());

    HTTPResponse response = co_await transport->send(std::move(httpRequest), token);
    co_await throwIfRefused<ClaudeClientError, ClaudeErrorEnvelope>(response, HTTPClaudeMessagesClient::errorBodyLimit,
                                                                    token);

    EventReader reader(response.statusCode, continuation, token);
    HTTPBodyLineSplitter lines(HTTPBodyLineSplitter::LineBreaks::carriageReturnOrLineFeed);
    const auto readLine = [&](std::string_view line) { return reader.read(line); };
    bool reading = true;
    while (reading) {
        auto chunk = co_await response.body.next();
        reading = chunk ? lines.append(*chunk, readLine) : (lines.finish(readLine), false);
    }
    if (!reader.isComplete()) {
        throw ClaudeClientError::incompleteStream();
    }
    continuation.yield(AIModelEvent{reader.completion()});
}

} // namespace

AsyncStream<AIModelEvent> HTTPClaudeMessagesClient::stream(ClaudeMessageRequest request, std::string apiKey,
                                                           const CancellationToken& parent)
{
    return AsyncStream<AIModelEvent>::make(
        [transport = &transport_, timeout = inactivityTimeout_, url = messagesURL_, request = std::move(request),
         apiKey = std::move(apiKey)](auto continuation, auto token) {
            return runCancellationPreserving(token, exchange, transport, timeout, url, request, apiKey, continuation);
        },
        parent);
}
