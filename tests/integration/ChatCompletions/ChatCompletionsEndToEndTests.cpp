/*
 * Sends a chat completion through the runtime, the model adapter, the HTTP client and the Qt
 * transport to a loopback server, and checks what comes back up. Tests queue the server's answer
 * first, then call run(), and flatten the event stream into strings: a delta as it is, the whole
 * answer after "=", a failure after "!". What the server recorded shows what was really sent.
 */
#include "AITranscripts.h"
#include "LoopbackHttpServer.h"
#include "RunTask.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "AIRuntimeKit/SingleTurnAIRuntime.h"
#include "OpenAICompatibleKit/HTTPOpenAICompatibleClient.h"
#include "OpenAICompatibleModel/OpenAICompatibleAIModel.h"
#include "Support/HTTPRequestError.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include "ChatCompletionChunks.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The client is built on the transport, so the transport has to stay declared before it. The
// server is a member too, so its recorded requests add up over the runs within one test.
class ChatCompletionsEndToEndTest : public testing::Test {
protected:
    // Builds a new model for each call, aimed at the loopback server. The key is a parameter so
    // that a test can pass a malformed one, and the token is the handle by which a test stops the
    // run.
    AsyncStream<AIRunEvent> run(const CancellationToken& token = CancellationToken(), std::string apiKey = "sk-or-test")
    {
        auto model = std::make_shared<OpenAICompatibleAIModel>(
            AIModelDescriptor{"OpenRouter", "openRouter", "openrouter/free", {AIModelCapabilities::textStreaming}},
            OpenAICompatibleConnection{
                server.baseUrl() + "/api/v1/chat/completions", std::move(apiKey), {{"X-OpenRouter-Title", "Orvane"}}},
            client);
        AIModelRequest request;
        request.messages = {AIMessage::text(AIMessage::Role::system, "Summarize."),
                            AIMessage::text(AIMessage::Role::user, "Source")};
        return runtime.run(std::move(request), model, token);
    }

    LoopbackHttpServer server;
    QtNetworkHTTPTransport transport;
    // The stall limit. It is short because the stalled case below has to wait it out before the
    // run fails.
    HTTPOpenAICompatibleClient client{transport, 500ms};
    SingleTurnAIRuntime runtime;
};

} // namespace

TEST_F(ChatCompletionsEndToEndTest, StreamsAnAnswerDeltaByDelta)
{
    server.enqueue(LoopbackResponse::sse({chunk("Hel"), chunk("lo, "), chunk("w\\u00f6rld"), "data: [DONE]\n\n"}));
    EXPECT_EQ(runTask(runTranscript(run())),
              (std::vector<std::string>{"Hel", "lo, ", "w\xc3\xb6rld", "=Hello, w\xc3\xb6rld"}));
    EXPECT_EQ(server.requests().at(0).header("X-OpenRouter-Title"), "Orvane");
}

TEST_F(ChatCompletionsEndToEndTest, EndsEveryFailureInTheUsersWords)
{
    // Expected texts come from the same error type the runtime reports, so the cases check which
    // error is chosen and its inner message, while the sentence around it may be reworded freely.
    const auto failed = [](std::string message) {
        return "!" + AIProviderError::requestFailed("OpenRouter", std::move(message)).description();
    };
    const auto incomplete = "!" + AIProviderError::incompleteResponse("OpenRouter").description();
    const auto unreachable = "!" + AIProviderError::unreachable("OpenRouter").description();
    // A case passes when the transcript equals any one of its acceptable lists, which the dropped
    // connection needs.
    struct Case {
        const char* name;
        LoopbackResponse response;
        std::vector<std::vector<std::string>> acceptable;
    };
    // An ending without [DONE] is an incomplete response, while silence past 500 ms is an
    // unreachable provider. An empty error message falls back to the HTTP status, which is 200
    // there because the stream had already begun. In the invalid UTF-8 case c3 opens a two-byte
    // character and 28 cannot continue it.
    const std::vector<Case> cases = {
        {"refused with a message",
         LoopbackResponse::json(401, R"({"error":{"message":"No auth credentials found"}})"),
         {{failed("The AI provider rejected the request: No auth credentials found")}}},
        {"refused without a message",
         LoopbackResponse::json(503, "Service Unavailable"),
         {{failed("The AI provider returned HTTP status 503.")}}},
        {"error in the stream",
         LoopbackResponse::sse({chunk("A"), "data: {\"error\":{\"message\":\"Overloaded\"}}\n\n"}),
         {{"A", failed("The AI provider rejected the request: Overloaded")}}},
        {"finish reason error",
         LoopbackResponse::sse(
             {chunk("A"), "data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"error\"}]}\n\n"}),
         {{"A", failed("The AI provider rejected the request: The model stopped with an error.")}}},
        {"finish reason error with an empty message",
         LoopbackResponse::sse({"data: "
                                "{\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"error\",\"error\":{"
                                "\"message\":\"\"}}]}\n\n"}),
         {{failed("The AI provider returned HTTP status 200.")}}},
        {"invalid UTF-8",
         LoopbackResponse::sse({"data: \xc3\x28\n\n"}),
         {{failed("The AI provider returned invalid stream data.")}}},
        {"no done", LoopbackResponse::sse({chunk("A")}), {{"A", incomplete}}},
        {"stall past the limit", LoopbackResponse::sse({chunk("A")}).stall(), {{"A", unreachable}}},
        // Qt may read a reset connection as the end of the body, or drop what it had
        // buffered, so each of these endings is right.
        {"dropped connection",
         LoopbackResponse::sse({chunk("A")}).drop(),
         {{"A", incomplete}, {"A", unreachable}, {unreachable}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        server.enqueue(testCase.response);
        const auto seen = runTask(runTranscript(run()));
        EXPECT_NE(std::find(testCase.acceptable.begin(), testCase.acceptable.end(), seen), testCase.acceptable.end())
            << testing::PrintToString(seen);
    }
}

// The key and the body go to the endpoint and nowhere else, and only as the headers meant.
TEST_F(ChatCompletionsEndToEndTest, KeepsTheKeyToTheEndpoint)
{
    // Unlike the helper of the same name above, this gives a whole transcript, so a delta ahead of
    // the error would fail the comparison.
    const auto failed = [](std::string message) {
        return std::vector<std::string>{
            "!" + AIProviderError::requestFailed("OpenRouter", std::move(message)).description()};
    };
    // Stands in for another host. A 307 asks for the same POST to be repeated with its body, so a
    // client that followed it would leave a request here.
    LoopbackHttpServer elsewhere;
    server.enqueue(
        LoopbackResponse::json(307, "").header("Location", elsewhere.baseUrl() + "/api/v1/chat/completions"));
    EXPECT_EQ(runTask(runTranscript(run())), failed("The AI provider returned HTTP status 307."));
    EXPECT_TRUE(elsewhere.requests().empty());

    // A proxy login asked by the endpoint is its answer, not a connection failure.
    server.enqueue(LoopbackResponse::json(407, R"({"error":{"message":"Proxy login required"}})"));
    EXPECT_EQ(runTask(runTranscript(run())), failed("The AI provider rejected the request: Proxy login required"));

    // A saved key holding a line break would send a header of its own.
    EXPECT_EQ(runTask(runTranscript(run(CancellationToken(), "k1\r\nX-Injected: yes"))),
              failed(HTTPRequestError::invalidHeader("Authorization").description()));
    // Three runs but two requests: the 307 and the 407. The key with the line break was turned
    // down before anything was sent.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(ChatCompletionsEndToEndTest, StoppingTheConsumerDuringAStallClosesTheConnectionAndReportsNothing)
{
    server.enqueue(LoopbackResponse::sse({chunk("A")}).stall());
    CancellationToken token;
    auto stream = run(token);
    auto first = runTask(stream.next());
    ASSERT_TRUE(first.has_value());
    // Asked for before the cancel and awaited after it, so the cancellation meets a consumer
    // already waiting on a silent server. It has to end as CancellationError, not as one of the
    // provider errors.
    auto waiting = stream.next();
    token.cancel();
    EXPECT_THROW(runTask(std::move(waiting)), CancellationError);
    EXPECT_TRUE(runTask(server.waitForClientClose(1, 2s)));
}
