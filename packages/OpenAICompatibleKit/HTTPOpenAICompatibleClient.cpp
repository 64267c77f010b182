#include "OpenAICompatibleKit/HTTPOpenAICompatibleClient.h"

#include "OpenAICompatibleKit/ChatCompletionErrorMessage.h"
#include "OpenAICompatibleKit/ChatCompletionSSEDecoder.h"
#include "OpenAICompatibleKit/OpenAICompatibleClientError.h"
#include "Support/HTTPBodyLineSplitter.h"
#include "Support/HTTPBodyReading.h"
#include "Support/JsonStyle.h"
#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>

namespace {

using Continuation = AsyncStream<ChatCompletionStreamEvent>::Continuation;

// Yields the events; returns true once the stream is complete. A reported failure
// ends the stream with the response's own status.
bool deliver(const std::vector<ChatCompletionStreamEvent>& events, int status, const Continuation& continuation)
{
    for (const auto& event : events) {
        if (const auto* failed = std::get_if<ChatCompletionStreamEvent::Failed>(&event.value)) {
            throw OpenAICompatibleClientError::server(status, failed->message);
        }
        continuation.yield(event);
        if (std::holds_alternative<ChatCompletionStreamEvent::Completed>(event.value)) {
            return true;
        }
    }
    return false;
}

QCoro::Task<> runChatCompletion(HTTPTransport* transport, std::chrono::milliseconds inactivityTimeout,
                                ChatCompletionRequest request, OpenAICompatibleConnection connection,
                                Continuation continuation, CancellationToken token)
{
    HTTPRequest httpRequest;
    httpRequest.url = connection.endpointURL;
    httpRequest.method = "POST";
    httpRequest.inactivityTimeout = inactivityTimeout;
    for (auto& [name, value] : connection.additionalHeaders) {
        httpRequest.setHeader(name, value);
    }
    httpRequest.setHeader("Authorization", "Bearer " + connection.apiKey);
    httpRequest.setHeader("Accept", "text/event-stream");
    httpRequest.setHeader("Content-Type", "application/json");
    httpRequest.body = declarationOrderJson(request.toJson());

    HTTPResponse response = co_await transport->send(std::move(httpRequest), token);
    const int status = response.statusCode;
    if (status < 200 || status > 299) {
        const std::string errorBody =
            co_await readBodyPrefix(response.body, HTTPOpenAICompatibleClient::errorBodyLimit);
        throw OpenAICompatibleClientError::server(status, chatCompletionErrorMessage(errorBody));
    }

    // Each line is checked as UTF-8 before the decoder sees it.
    ChatCompletionSSEDecoder decoder;
    HTTPBodyLineSplitter lines(HTTPBodyLineSplitter::LineBreaks::lineFeed);
    const auto decodeLine = [&](std::string_view line) {
        if (!isValidUtf8(line)) {
            throw OpenAICompatibleClientError::invalidUTF8();
        }
        return !deliver(decoder.feed(line), status, continuation);
    };
    while (auto chunk = co_await response.body.next()) {
        if (!lines.append(*chunk, decodeLine)) {
            co_return;
        }
    }
    if (!lines.finish(decodeLine)) {
        co_return;
    }
    if (deliver(decoder.flush(), status, continuation)) {
        co_return;
    }
    throw OpenAICompatibleClientError::incompleteStream();
}

} // namespace

AsyncStream<ChatCompletionStreamEvent>
HTTPOpenAICompatibleClient::streamChatCompletion(ChatCompletionRequest request, OpenAICompatibleConnection connection,
                                                 const CancellationToken& parent)
{
    return AsyncStream<ChatCompletionStreamEvent>::make(
        [transport = &transport_, timeout = inactivityTimeout_, request = std::move(request),
         connection = std::move(connection)](auto continuation, auto token) {
            return runChatCompletion(transport, timeout, request, connection, continuation, token);
        },
        parent);
}

std::string OpenAICompatibleClientError::describe(const Reason& reason)
{
    if (const auto* server = std::get_if<Server>(&reason)) {
        if (server->message && !server->message->empty()) {
            return "The AI provider rejected the request: " + *server->message;
        }
        return "The AI provider returned HTTP status " + std::to_string(server->status) + ".";
    }
    if (std::holds_alternative<InvalidResponse>(reason)) {
        return "The AI provider returned an invalid response.";
    }
    if (std::holds_alternative<InvalidUTF8>(reason)) {
        return "The AI provider returned invalid stream data.";
    }
    return "The AI response stream ended before completion.";
}
