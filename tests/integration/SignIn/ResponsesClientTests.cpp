/*
 * Feeds server-sent event streams and refusals to the responses client and checks what its
 * consumer sees. A test queues an answer, opens a stream, and lets responsesTranscript turn the
 * events and the final error into a list of short strings, so that order, content and ending are
 * compared at once. The stream ends normally after a completion; other endings arrive as an
 * exception from next(). The last test reads the stream by hand so that it can cancel in the
 * middle of a wait.
 */
#include "LoopbackHttpServer.h"
#include "RunTask.h"

#include "ChatGPTAuthKit/ChatGPTResponsesClientError.h"
#include "ChatGPTAuthKit/HTTPChatGPTResponsesClient.h"
#include "Support/CancellationError.h"
#include "Support/JsonStyle.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

std::string deltaFrame(std::string_view text)
{
    return "data: {\"type\":\"response.output_text.delta\",\"delta\":\"" + std::string(text) + "\"}\n\n";
}
const std::string completedFrame =
    "event: response.completed\ndata: {\"type\":\"response.completed\",\"response\":{}}\n\n";

struct Outcome {
    // The deltas, "<completed>", "<ignored>", "<failed>" and the message, then "!" and the
    // description of the error that ended the stream.
    std::vector<std::string> seen;
    // Set only for the client's own error type. A transport error such as a timeout leaves its
    // text in seen and this field empty.
    std::optional<ChatGPTResponsesClientError> error;
};

// Takes the stream by value, so the coroutine owns it across its waits. An empty result from
// next() is the normal end; error types not caught below pass on to the caller.
QCoro::Task<Outcome> responsesTranscript(AsyncStream<ChatGPTResponsesEvent> stream)
{
    Outcome outcome;
    try {
        while (auto event = co_await stream.next()) {
            if (const auto* delta = std::get_if<ChatGPTResponsesEvent::OutputTextDelta>(&event->value)) {
                outcome.seen.push_back(delta->text);
            } else if (const auto* failed = std::get_if<ChatGPTResponsesEvent::Failed>(&event->value)) {
                outcome.seen.push_back("<failed>" + failed->message);
            } else if (std::holds_alternative<ChatGPTResponsesEvent::Completed>(event->value)) {
                outcome.seen.push_back("<completed>");
            } else {
                // Whatever is neither a delta, a failure nor a completion, such as
                // response.created, is recorded so that tests can see it was delivered.
                outcome.seen.push_back("<ignored>");
            }
        }
    } catch (const ChatGPTResponsesClientError& error) {
        outcome.seen.push_back("!" + error.description());
        outcome.error = error;
    } catch (const DescribedError& error) {
        // Reached by errors from below the client, for example the timeout in the stall case.
        outcome.seen.push_back("!" + error.description());
    }
    co_return outcome;
}

class ResponsesClientTest : public testing::Test {
protected:
    AsyncStream<ChatGPTResponsesEvent> stream(const CancellationToken& token = CancellationToken())
    {
        return client.streamResponse(request, "access-token", "account-1", token);
    }

    const ChatGPTResponsesRequest request{"gpt-5.6-sol", "Summarize.", "Source"};
    LoopbackHttpServer server;
    QtNetworkHTTPTransport transport;
    // The short limit keeps the stall case quick; the answers that do not stall arrive well within
    // it.
    HTTPChatGPTResponsesClient client{transport, 500ms, server.baseUrl() + "/backend-api/codex/responses"};
};

} // namespace

TEST_F(ResponsesClientTest, StreamsUntilTheCompletionAndSendsTheBackendHeaders)
{
    server.enqueue(
        LoopbackResponse::sse({"data: {\"type\":\"response.created\",\"response\":{}}\r\n\r\n", deltaFrame("Hel"),
                               deltaFrame("lo\\u00e9 \xe2\x80\xa8"), completedFrame, deltaFrame("never read")}));
    EXPECT_EQ(runTask(responsesTranscript(stream())).seen,
              (std::vector<std::string>{"<ignored>", "Hel", "lo\xc3\xa9 \xe2\x80\xa8", "<completed>"}));

    ASSERT_EQ(server.requests().size(), 1u);
    const auto& sent = server.requests().front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/backend-api/codex/responses");
    // Compared as text, so the order of the JSON keys counts as well as their values.
    EXPECT_EQ(sent.body, declarationOrderJson(request.toJson()));
    const std::vector<std::pair<std::string, std::string>> expectedHeaders = {
        {"Authorization", "Bearer access-token"},
        {"ChatGPT-Account-ID", "account-1"},
        {"originator", "codex_cli_rs"},
        {"User-Agent", "codex_cli_rs/0.0.0 (Orvane)"},
        {"OpenAI-Beta", "responses=experimental"},
        {"accept", "text/event-stream"},
        {"content-type", "application/json"},
    };
    for (const auto& [name, value] : expectedHeaders) {
        EXPECT_EQ(sent.header(name), value) << name;
    }
}

TEST_F(ResponsesClientTest, EndsEveryFailureOnce)
{
    const std::string longBody(70'000, 'x');
    struct Case {
        const char* name;
        LoopbackResponse response;
        // The transcripts that pass for this case; the outcome has to equal one of them in full.
        std::vector<std::vector<std::string>> acceptable;
        std::optional<ChatGPTResponsesClientError> error;
    };
    // For refusals, the 70,000-byte body is cut to 65,536 bytes. With 2.5 in the body and 9 in
    // Retry-After, the body's hint wins; where the body is no JSON, the header's 1.5 is used.
    // Within a stream, a failed event yields the event first and then an error with status 0, and
    // the delta B behind it is not delivered. The malformed {oops frame adds nothing to the
    // transcript, so the stream simply counts as incomplete. A [DONE] line completes the stream
    // even without its closing blank line.
    const std::vector<Case> cases = {
        {"unauthorized",
         LoopbackResponse::json(401, R"({"detail":"Unauthorized"})"),
         {{"!ChatGPT returned HTTP status 401."}},
         ChatGPTResponsesClientError::server(401, R"({"detail":"Unauthorized"})")},
        {"refusal with a long body",
         LoopbackResponse::json(500, longBody),
         {{"!ChatGPT returned HTTP status 500."}},
         ChatGPTResponsesClientError::server(500, longBody.substr(0, 65'536))},
        {"rate limited with a hint in the body",
         LoopbackResponse::json(429, R"({"error":{"message":"slow","retry_after":2.5}})").header("Retry-After", "9"),
         {{"!ChatGPT is rate limited."}},
         ChatGPTResponsesClientError::rateLimited(R"({"error":{"message":"slow","retry_after":2.5}})", 2.5)},
        {"rate limited with Retry-After",
         LoopbackResponse::json(429, "busy \xff").header("Retry-After", "1.5"),
         {{"!ChatGPT is rate limited."}},
         ChatGPTResponsesClientError::rateLimited("busy \xef\xbf\xbd", 1.5)},
        {"failed event",
         LoopbackResponse::sse({deltaFrame("A"),
                                R"(data: {"type":"response.failed","response":{"error":{"message":"Overloaded"}}})"
                                "\n\n",
                                deltaFrame("B")}),
         {{"A", "<failed>Overloaded", "!ChatGPT could not complete the response."}},
         ChatGPTResponsesClientError::server(0, "Overloaded")},
        {"invalid UTF-8 after a delta",
         LoopbackResponse::sse({deltaFrame("A"), "data: \xc3\x28\n\n"}),
         {{"A", "!ChatGPT returned invalid stream data."}},
         ChatGPTResponsesClientError::invalidUTF8()},
        {"no completion",
         LoopbackResponse::sse({deltaFrame("A"), "data: {oops\n\n"}),
         {{"A", "!The ChatGPT response stream ended before completion."}},
         ChatGPTResponsesClientError::incompleteStream()},
        {"completion without the closing blank line",
         LoopbackResponse::sse({deltaFrame("A"), "data: [DONE]"}),
         {{"A", "<completed>"}},
         std::nullopt},
        {"stall past the limit",
         LoopbackResponse::sse({deltaFrame("A")}).stall(),
         {{"A", "!The request timed out."}},
         std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // One answer is queued for one call, which keeps the cases in step on the server they
        // share.
        server.enqueue(testCase.response);
        const auto outcome = runTask(responsesTranscript(stream()));
        // Comparing the whole list also proves that the error came last and was not reported
        // twice.
        EXPECT_NE(std::find(testCase.acceptable.begin(), testCase.acceptable.end(), outcome.seen),
                  testCase.acceptable.end())
            << testing::PrintToString(outcome.seen);
        // Empty for two cases: the one that succeeds, and the stall, whose error is not of the
        // client's type and is checked by its text alone.
        if (testCase.error) {
            EXPECT_EQ(outcome.error, testCase.error);
        }
    }
}

TEST_F(ResponsesClientTest, StoppingTheConsumerDuringAStallClosesTheConnection)
{
    server.enqueue(LoopbackResponse::sse({deltaFrame("A")}).stall());
    CancellationToken token;
    auto responses = stream(token);
    // Reading the first delta makes sure the stream is open and past its headers before the stall
    // is tested.
    const auto first = runTask(responses.next());
    ASSERT_TRUE(first.has_value());
    // Taken before the cancel, so that the token fires while a read is outstanding.
    auto waiting = responses.next();
    token.cancel();
    // The type matters here: a stall that ran into the 500 ms limit would end in the timeout error
    // instead.
    EXPECT_THROW(runTask(std::move(waiting)), CancellationError);
    // The server has to see the connection close, so cancelling must end the request and not just
    // the wait for the next event.
    EXPECT_TRUE(runTask(server.waitForClientClose(1, 2s)));
}
