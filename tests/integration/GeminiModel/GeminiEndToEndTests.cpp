/*
 * Runs the Gemini model through the real Qt network transport against a local HTTP server that
 * plays back prepared responses. A test enqueues a response, starts a run, and geminiTranscript
 * flattens the resulting event stream into a list of strings that can be compared whole. The cases
 * cover the exact request sent, the wording of failures, an absent server and a cancelled run. A
 * response has to be enqueued before the run that consumes it.
 */
#include "LoopbackHttpServer.h"
#include "RunTask.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "AIRuntimeKit/SingleTurnAIRuntime.h"
#include "GeminiModel/GeminiAIModel.h"
#include "GeminiModel/HTTPGeminiInteractionsClient.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const std::string apiKey = "AIza-loopback-secret";

// The text goes into the JSON as it stands, so callers escape it themselves. The blank line at the
// end closes the event.
std::string geminiDelta(std::string_view text)
{
    return R"(data: {"event_type":"step.delta","delta":{"type":"text","text":")" + std::string(text) + "\"}}\n\n";
}

const std::string geminiCompleted =
    "event: interaction.completed\ndata: "
    "{\"event_type\":\"interaction.completed\",\"interaction\":{\"status\":\"completed\"}}\n\n";

// The deltas, then "=" and the whole result text, or "!" and the error's description.
QCoro::Task<std::vector<std::string>> geminiTranscript(AsyncStream<AIRunEvent> run)
{
    // Deltas that came before a failure stay in the list, so a stream that breaks after "A" gives
    // "A" and then the "!" entry. A success gives the deltas and then their whole: "Hel", "lo",
    // "=Hello".
    std::vector<std::string> seen;
    try {
        while (auto event = co_await run.next()) {
            if (const auto* geminiDelta = std::get_if<AIRunEvent::TextDelta>(&event->value)) {
                seen.push_back(geminiDelta->text);
            } else if (const auto* result = std::get_if<AIRunResult>(&event->value)) {
                std::string text;
                for (const auto& part : result->message.content) {
                    if (const auto* textPart = std::get_if<AIContentPart::Text>(&part.value)) {
                        text += textPart->text;
                    }
                }
                seen.push_back("=" + text);
            }
        }
    } catch (const DescribedError& error) {
        // Checked for each described error that passes through here, so every failure case also
        // covers the key.
        EXPECT_EQ(error.description().find(apiKey), std::string::npos) << "the key must never show";
        seen.push_back("!" + error.description());
    }
    co_return seen;
}

class GeminiEndToEndTest : public testing::Test {
protected:
    AsyncStream<AIRunEvent> run(const CancellationToken& token = CancellationToken())
    {
        auto model = std::make_shared<GeminiAIModel>(
            AIModelDescriptor{
                "Google Gemini", "gemini", "gemini-3-flash-preview", {AIModelCapabilities::textStreaming}},
            apiKey, client);
        // The system message ends up in the body's system_instruction and the user message in its
        // input, as the request test shows.
        AIModelRequest request;
        request.messages = {AIMessage::text(AIMessage::Role::system, "Summarize."),
                            AIMessage::text(AIMessage::Role::user, "Source \xc3\xa9 / text")};
        return runtime.run(std::move(request), model, token);
    }

    LoopbackHttpServer server;
    QtNetworkHTTPTransport transport;
    // Declared after the server and the transport because it is built from both. The 500 ms is the
    // limit that the stalled response has to run into, kept short so that the case ends quickly.
    HTTPGeminiInteractionsClient client{transport, 500ms, server.baseUrl() + "/v1beta/interactions?alt=sse"};
    SingleTurnAIRuntime runtime;
};

} // namespace

TEST_F(GeminiEndToEndTest, StreamsAnAnswerAndSendsTheInteractionsRequest)
{
    server.enqueue(LoopbackResponse::sse(
        {geminiDelta("Hel"), "data: [DONE]\r\n", geminiDelta("lo, w\\u00f6rld"), geminiCompleted}));
    EXPECT_EQ(runTask(geminiTranscript(run())),
              (std::vector<std::string>{"Hel", "lo, w\xc3\xb6rld", "=Hello, w\xc3\xb6rld"}));

    const auto& sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/v1beta/interactions?alt=sse");
    EXPECT_EQ(sent.header("x-goog-api-key"), apiKey);
    EXPECT_EQ(sent.header("Accept"), "text/event-stream");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("anthropic-version"), std::nullopt);
    // Compared as one string, so the order of the fields counts too, as does sending the accented
    // letter as raw UTF-8 and the slash without an escape.
    EXPECT_EQ(sent.body, "{\"model\":\"gemini-3-flash-preview\",\"system_instruction\":\"Summarize.\","
                         "\"input\":\"Source \xc3\xa9 / text\",\"stream\":true}");
}

TEST_F(GeminiEndToEndTest, EndsEveryFailureInTheUsersWords)
{
    // Takes the surrounding words from AIProviderError, so the cases pin down which error is
    // raised and its detail, not the shared phrasing.
    const auto failed = [](std::string message) {
        return "!" + AIProviderError::requestFailed("Google Gemini", std::move(message)).description();
    };
    const auto incomplete = "!" + AIProviderError::incompleteResponse("Google Gemini").description();
    const auto unreachable = "!" + AIProviderError::unreachable("Google Gemini").description();
    struct Case {
        const char* name;
        LoopbackResponse response;
        std::vector<std::vector<std::string>> acceptable;
    };
    // In the huge body the message itself is well formed, but at 70,000 characters it must give
    // way to the plain status text. The invalid UTF-8 is C3, which opens a two-byte sequence,
    // followed by 28, which cannot continue one. An error event without a message falls back to
    // the HTTP status, which is 200 because the stream itself had started normally.
    const std::vector<Case> cases = {
        {"refused with a message",
         LoopbackResponse::json(
             400, R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key."}})"),
         {{failed("Google Gemini rejected the request: API key not valid. Please pass a valid API key.")}}},
        {"refused without a message",
         LoopbackResponse::json(503, "Service Unavailable"),
         {{failed("Google Gemini returned HTTP status 503.")}}},
        {"refused with a huge body",
         LoopbackResponse::json(400, R"({"error":{"message":")" + std::string(70'000, 'x') + "\"}}"),
         {{failed("Google Gemini returned HTTP status 400.")}}},
        {"error event",
         LoopbackResponse::sse(
             {geminiDelta("A"), "data: {\"event_type\":\"error\",\"error\":{\"message\":\"Overloaded\"}}\n\n"}),
         {{"A", failed("Google Gemini rejected the request: Overloaded")}}},
        {"error event without a message",
         LoopbackResponse::sse({"data: {\"event_type\":\"error\"}\n\n"}),
         {{failed("Google Gemini returned HTTP status 200.")}}},
        {"malformed data",
         LoopbackResponse::sse({geminiDelta("A"), "data: {oops\r\n"}),
         {{"A", failed("Google Gemini returned invalid stream data.")}}},
        {"invalid UTF-8 outside a string",
         LoopbackResponse::sse({"data: \xc3\x28\n\n"}),
         {{failed("Google Gemini returned invalid stream data.")}}},
        {"completed without text", LoopbackResponse::sse({geminiCompleted}), {{incomplete}}},
        {"unfinished interaction then the end",
         LoopbackResponse::sse(
             {geminiDelta("A"),
              "data: {\"event_type\":\"interaction.completed\",\"interaction\":{\"status\":\"failed\"}}\n"}),
         {{"A", incomplete}}},
        {"plain JSON answer", LoopbackResponse::json(200, R"({"outputs":[{"text":"A"}]})"), {{incomplete}}},
        {"stall past the limit", LoopbackResponse::sse({geminiDelta("A")}).stall(), {{"A", unreachable}}},
        // Qt may read a reset connection as the end of the body, or drop what it had
        // buffered, so each of these endings is right.
        {"dropped connection",
         LoopbackResponse::sse({geminiDelta("A")}).drop(),
         {{"A", incomplete}, {"A", unreachable}, {unreachable}}},
    };
    // The cases share one server, transport and client, so a failed or stalled run must leave them
    // usable for the next. Each enqueues one response for its one run.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        server.enqueue(testCase.response);
        const auto seen = runTask(geminiTranscript(run()));
        // A mismatch is reported without ending the loop, so the remaining cases still run.
        EXPECT_NE(std::find(testCase.acceptable.begin(), testCase.acceptable.end(), seen), testCase.acceptable.end())
            << testing::PrintToString(seen);
    }
}

TEST_F(GeminiEndToEndTest, AServerThatIsNotThereIsUnreachable)
{
    // Borrows a port from a server that is destroyed at the end of the block, which leaves an
    // address where that server no longer listens.
    quint16 closedPort = 0;
    {
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    HTTPGeminiInteractionsClient nowhere{
        transport, 500ms, "http://127.0.0.1:" + std::to_string(closedPort) + "/v1beta/interactions?alt=sse"};
    auto model = std::make_shared<GeminiAIModel>(
        AIModelDescriptor{"Google Gemini", "gemini", "gemini-3-flash-preview", {AIModelCapabilities::textStreaming}},
        apiKey, nowhere);
    AIModelRequest request;
    request.messages = {AIMessage::text(AIMessage::Role::user, "Source")};
    EXPECT_EQ(runTask(geminiTranscript(runtime.run(std::move(request), model, CancellationToken()))),
              std::vector<std::string>{"!" + AIProviderError::unreachable("Google Gemini").description()});
}

TEST_F(GeminiEndToEndTest, StoppingTheConsumerClosesTheConnectionAndReportsNothing)
{
    // The server sends one delta and then stays silent with the connection open, so a close can
    // only come from the client's side.
    server.enqueue(LoopbackResponse::sse({geminiDelta("A")}).stall());
    CancellationToken token;
    auto stream = run(token);
    auto first = runTask(stream.next());
    ASSERT_TRUE(first.has_value());
    // Asked for before the cancel, so the cancellation meets an outstanding read. It has to end in
    // CancellationError and not in the unreachable error that the 500 ms limit would bring.
    auto waiting = stream.next();
    token.cancel();
    EXPECT_THROW(runTask(std::move(waiting)), CancellationError);
    // Ending the consumer's wait is not enough: the server must also see the connection close.
    EXPECT_TRUE(runTask(server.waitForClientClose(1, 2s)));
}
