/*
 * Tests the chat completion client directly against a loopback server, without the runtime above
 * it. The fixture's run() queues one answer, streams it and returns a transcript of deltas,
 * completion and error text, so most answers can be checked as rows of a table. Tests about
 * headers, stopping and timeouts call the client themselves, because they need their own
 * connection, the stream's lifetime or the exception's type.
 */
#include "LoopbackHttpServer.h"
#include "RunTask.h"

#include "OpenAICompatibleKit/HTTPOpenAICompatibleClient.h"
#include "OpenAICompatibleKit/OpenAICompatibleClientError.h"
#include "Support/HTTPTransportError.h"
#include "Support/JsonStyle.h"

#include "ChatCompletionChunks.h"

#include <nlohmann/json.hpp>
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The blank line ends the event. One case below leaves it out to check that the end of the body
// serves as well.
const std::string done = "data: [DONE]\n\n";

// The texts of the deltas, then "<completed>", or "!" and the error's description.
QCoro::Task<std::vector<std::string>> transcript(AsyncStream<ChatCompletionStreamEvent> stream)
{
    std::vector<std::string> seen;
    // The try surrounds the whole loop, so deltas seen before a failure stay in the list and the
    // error becomes its last entry. Exceptions other than DescribedError pass through to the test.
    try {
        while (auto event = co_await stream.next()) {
            if (const auto* delta = std::get_if<ChatCompletionStreamEvent::TextDelta>(&event->value)) {
                seen.push_back(delta->text);
            } else if (std::holds_alternative<ChatCompletionStreamEvent::Completed>(event->value)) {
                seen.push_back("<completed>");
            }
        }
    } catch (const DescribedError& error) {
        seen.push_back("!" + error.description());
    }
    co_return seen;
}

class HTTPOpenAICompatibleClientTest : public testing::Test {
protected:
    OpenAICompatibleConnection connection(std::vector<std::pair<std::string, std::string>> headers = {})
    {
        return OpenAICompatibleConnection{server.baseUrl() + "/v1/chat/completions", "sk-test", std::move(headers)};
    }

    // The answer is queued before the request starts, since the server has to have it ready. The
    // token is never cancelled, so the stream ends by itself.
    std::vector<std::string> run(LoopbackResponse response)
    {
        server.enqueue(std::move(response));
        return runTask(transcript(client.streamChatCompletion(request, connection(), CancellationToken())));
    }

    LoopbackHttpServer server;
    QtNetworkHTTPTransport transport;
    // This 2 s limit is generous for answers that arrive at once. The timeout test builds its own
    // client with a shorter one.
    HTTPOpenAICompatibleClient client{transport, 2s};
    ChatCompletionRequest request{"gpt-5.4", "Summarize.", "Some text / with a slash"};
};

} // namespace

TEST_F(HTTPOpenAICompatibleClientTest, SendsTheRequestWithItsHeadersInOrderOfPrecedence)
{
    server.enqueue(LoopbackResponse::sse({chunk("Hi"), done}));
    // The extra headers try to replace two that the client sets, and in lower case, so names must
    // be matched without regard to case. The client's bearer key and event-stream values win,
    // while the unrelated title header is passed on.
    const auto seen = runTask(transcript(client.streamChatCompletion(
        request,
        connection({{"authorization", "Basic nope"}, {"accept", "text/html"}, {"X-OpenRouter-Title", "Orvane"}}),
        CancellationToken())));
    EXPECT_EQ(seen, (std::vector<std::string>{"Hi", "<completed>"}));
    const auto& sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/v1/chat/completions");
    EXPECT_EQ(sent.header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(sent.header("Accept"), "text/event-stream");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("X-OpenRouter-Title"), "Orvane");
    // An exact comparison of the text, so key order and escaping count too, including how the
    // slash in the request's text is written.
    EXPECT_EQ(sent.body, declarationOrderJson(request.toJson()));
}

TEST_F(HTTPOpenAICompatibleClientTest, EndsEveryAnswerAsItShould)
{
    // Stops in the middle of a character: c3 is the first byte of a two-byte sequence and a9
    // arrives with the next piece. Decoding each read by itself would fail, so the bytes have to
    // be joined first.
    const std::string split = "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"\xc3";
    struct Case {
        const char* name;
        LoopbackResponse response;
        std::vector<std::string> expected;
    };
    // A chunk that is not JSON is skipped and the stream goes on, whereas an error object or
    // invalid UTF-8 ends it: the "B" sent after "Overloaded" never shows. For refusals, the
    // message inside an error object wins over the one beside it. When "error" is plain text,
    // neither is used and the status is reported.
    const std::vector<Case> cases = {
        {"deltas then done", LoopbackResponse::sse({chunk("Hel"), chunk("lo"), done}), {"Hel", "lo", "<completed>"}},
        {"close-delimited body",
         LoopbackResponse::sse({chunk("A"), done}, LoopbackResponse::Framing::closeDelimited),
         {"A", "<completed>"}},
        {"character split across reads",
         LoopbackResponse::sse({split, "\xa9\"}}]}\n\n", done}),
         {"\xc3\xa9", "<completed>"}},
        {"done without final line feed", LoopbackResponse::sse({chunk("A"), "data: [DONE]"}), {"A", "<completed>"}},
        {"text after done is never read", LoopbackResponse::sse({chunk("A"), done, chunk("B")}), {"A", "<completed>"}},
        {"malformed chunk ignored",
         LoopbackResponse::sse({"data: {not json\n\n", chunk("A"), done}),
         {"A", "<completed>"}},
        {"no done", LoopbackResponse::sse({chunk("A")}), {"A", "!The AI response stream ended before completion."}},
        {"empty body", LoopbackResponse::sse({}), {"!The AI response stream ended before completion."}},
        {"error in the stream",
         LoopbackResponse::sse({chunk("A"), "data: {\"error\":{\"message\":\"Overloaded\"}}\n\n", chunk("B")}),
         {"A", "!The AI provider rejected the request: Overloaded"}},
        {"invalid UTF-8",
         LoopbackResponse::sse({chunk("A"), "data: \xff\n\n"}),
         {"A", "!The AI provider returned invalid stream data."}},
        {"refused with an envelope",
         LoopbackResponse::json(401, R"({"error":{"message":"Incorrect API key"},"message":"other"})"),
         {"!The AI provider rejected the request: Incorrect API key"}},
        {"refused with an unreadable envelope",
         LoopbackResponse::json(429, R"({"error":"rate limited","message":"slow down"})"),
         {"!The AI provider returned HTTP status 429."}},
        {"refused with a page",
         LoopbackResponse::json(500, "<html>oops</html>"),
         {"!The AI provider returned HTTP status 500."}},
        {"status 299 is success",
         [] {
             auto r = LoopbackResponse::sse({chunk("A"), done});
             // Together with the 300 in the next row this pins the upper edge of success: 299 is
             // still streamed and 300 is refused.
             r.status = 299;
             return r;
         }(),
         {"A", "<completed>"}},
        {"status 300 is refused", LoopbackResponse::json(300, "{}"), {"!The AI provider returned HTTP status 300."}},
    };
    // The server and client are shared by the rows, so an answer left unread by one row would
    // upset the next. The trace adds the row's name to a failure.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(run(testCase.response), testCase.expected);
    }
}

TEST_F(HTTPOpenAICompatibleClientTest, CutsLongProviderMessagesAndLargeErrorBodies)
{
    // 1,000 characters come back as 300, so the provider's text is cut and not dropped.
    const std::string longMessage(1000, 'x');
    const auto seen = run(LoopbackResponse::json(400, "{\"message\":\"" + longMessage + "\"}"));
    EXPECT_EQ(seen, std::vector<std::string>{"!The AI provider rejected the request: " + std::string(300, 'x')});

    // This body is 70,014 bytes and its message is not used at all, leaving just the status. The
    // 1,014-byte body above was still read, so the size limit lies somewhere between the two.
    const auto huge = run(LoopbackResponse::json(400, "{\"message\":\"" + std::string(70'000, 'y') + "\"}"));
    EXPECT_EQ(huge, std::vector<std::string>{"!The AI provider returned HTTP status 400."});
}

TEST_F(HTTPOpenAICompatibleClientTest, StoppingTheConsumerAbortsTheTransferAtOnce)
{
    server.enqueue(LoopbackResponse::sse({chunk("A")}).stall());
    {
        // The inner scope is the point: the stream is destroyed at its end, and that alone has to
        // abort the transfer, as no token is cancelled. Reading one delta first makes sure that
        // the transfer was under way.
        auto stream = client.streamChatCompletion(request, connection(), CancellationToken());
        auto first = runTask(stream.next());
        ASSERT_TRUE(first.has_value());
    }
    EXPECT_TRUE(runTask(server.waitForClientClose(1, 5s)));
}

TEST_F(HTTPOpenAICompatibleClientTest, ReportsAStallPastTheLimitAsATransportTimeout)
{
    // Shares the fixture's transport but gives up after 300 ms of silence, which keeps the test
    // short.
    HTTPOpenAICompatibleClient impatient{transport, 300ms};
    server.enqueue(LoopbackResponse::sse({chunk("A")}).stall());
    auto stream = impatient.streamChatCompletion(request, connection(), CancellationToken());
    EXPECT_EQ(runTask(stream.next())->value,
              ChatCompletionStreamEvent{ChatCompletionStreamEvent::TextDelta{"A"}}.value);
    // Reads the stream directly and not through transcript(), which would turn a described error
    // into text and hide its type. The delta sent before the stall has already been delivered, so
    // the timeout does not take back what arrived.
    EXPECT_THROW(runTask(stream.next()), HTTPTransportError);
}
