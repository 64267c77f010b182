#include "AITranscripts.h"
#include "LoopbackHttpServer.h"
#include "RunTask.h"

#include "AIRuntimeKit/SingleTurnAIRuntime.h"
#include "ClaudeModel/ClaudeAIModel.h"
#include "ClaudeModel/HTTPClaudeMessagesClient.h"
#include "Support/CancellationError.h"
#include "Support/DescribedError.h"
#include "Support/HTTPRequestError.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

std::string claudeDelta(std::string_view text)
{
    return "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
           "\"delta\":{\"type\":\"text_delta\",\"text\":\""
           + std::string(text) + "\"}}\n\n";
}

const std::string start = "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"id\":\"msg_1\"}}\n\n";
const std::string stop = "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";

class ClaudeEndToEndTest : public testing::Test {
protected:
    AsyncStream<AIRunEvent> run(const CancellationToken& token = CancellationToken(),
                                std::string apiKey = "sk-ant-test")
    {
        auto model = std::make_shared<ClaudeAIModel>(
            AIModelDescriptor{"Claude", "claude", "claude-sonnet-4-6", {AIModelCapabilities::textStreaming}},
            std::move(apiKey), client);
        AIModelRequest request;
        request.messages = {AIMessage::text(AIMessage::Role::system, "Summarize."),
                            AIMessage::text(AIMessage::Role::user, "Source / text")};
        return runtime.run(std::move(request), model, token);
    }

    LoopbackHttpServer server;
    QtNetworkHTTPTransport transport;
    HTTPClaudeMessagesClient client{transport, 500ms, server.baseUrl() + "/v1/messages"};
    SingleTurnAIRuntime runtime;
};

} // namespace

TEST_F(ClaudeEndToEndTest, StreamsAnAnswerAndSendsTheMessagesRequest)
{
    server.enqueue(LoopbackResponse::sse({start, claudeDelta("Hel"), "event: ping\ndata: {\"type\": \"ping\"}\n\n",
                                          claudeDelta("lo, "), claudeDelta("w\\u00f6rld"), stop}));
    EXPECT_EQ(runTask(runTranscript(run())),
              (std::vector<std::string>{"Hel", "lo, ", "w\xc3\xb6rld", "=Hello, w\xc3\xb6rld"}));

    const auto& sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/v1/messages");
    EXPECT_EQ(sent.header("x-api-key"), "sk-ant-test");
    EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(sent.header("Accept"), "text/event-stream");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.body, R"({"model":"claude-sonnet-4-6","system":"Summarize.","messages":[{"role":"user",)"
                         R"("content":"Source / text"}],"max_tokens":4096,"stream":true})");
}

TEST_F(ClaudeEndToEndTest, EndsEveryFailureInTheUsersWords)
{
    const auto failed = [](std::string message) { return "!Claude: " + std::move(message); };
    const std::string incomplete = "!Claude ended the response before reporting completion.";
    const std::string unreachable = "!Claude could not be reached. Check the connection and try again.";
    struct Case {
        const char* name;
        LoopbackResponse response;
        std::vector<std::vector<std::string>> acceptable;
    };
    const std::vector<Case> cases = {
        {"refused with a message",
         LoopbackResponse::json(
             401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})"),
         {{failed("Claude rejected the request: invalid x-api-key")}}},
        {"refused with a page",
         LoopbackResponse::json(500, "<html>Internal error</html>"),
         {{failed("Claude returned HTTP status 500.")}}},
        {"refused with a body past the limit",
         LoopbackResponse::json(400, R"({"error":{"message":")" + std::string(70'000, 'y') + "\"}}"),
         {{failed("Claude returned HTTP status 400.")}}},
        {"error event with a message",
         LoopbackResponse::sse(
             {claudeDelta("A"), "event: error\ndata: {\"type\":\"error\",\"error\":{\"message\":\"Overloaded\"}}\n\n"}),
         {{"A", failed("Claude rejected the request: Overloaded")}}},
        {"error event without a message",
         LoopbackResponse::sse({"data: {\"type\":\"error\"}\n\n"}),
         {{failed("Claude returned HTTP status 200.")}}},
        {"data that is not JSON",
         LoopbackResponse::sse({claudeDelta("A"), "data: [DONE]\n\n"}),
         {{"A", failed("Claude returned invalid stream data.")}}},
        {"stop without text", LoopbackResponse::sse({start, stop}), {{incomplete}}},
        {"ends without stop", LoopbackResponse::sse({claudeDelta("A")}), {{"A", incomplete}}},
        {"plain JSON answer", LoopbackResponse::json(200, R"({"type":"message","content":[]})"), {{incomplete}}},
        {"stall past the limit", LoopbackResponse::sse({claudeDelta("A")}).stall(), {{"A", unreachable}}},
        // Qt may read a reset connection as the end of the body, or drop what it had
        // buffered, so each of these endings is right.
        {"dropped connection",
         LoopbackResponse::sse({claudeDelta("A")}).drop(),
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

TEST_F(ClaudeEndToEndTest, KeepsTheKeyToTheEndpoint)
{
    LoopbackHttpServer elsewhere;
    server.enqueue(LoopbackResponse::json(308, "").header("Location", elsewhere.baseUrl() + "/v1/messages"));
    EXPECT_EQ(runTask(runTranscript(run())), std::vector<std::string>{"!Claude: Claude returned HTTP status 308."});
    EXPECT_TRUE(elsewhere.requests().empty());

    EXPECT_EQ(runTask(runTranscript(run(CancellationToken(), "k1\nX-Injected: yes"))),
              std::vector<std::string>{"!Claude: " + HTTPRequestError::invalidHeader("x-api-key").description()});
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ClaudeEndToEndTest, ReportsARefusedConnectionAsUnreachable)
{
    quint16 closedPort = 0;
    {
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    HTTPClaudeMessagesClient nowhere{transport, 2s, "http://127.0.0.1:" + std::to_string(closedPort) + "/v1/messages"};
    auto model = std::make_shared<ClaudeAIModel>(
        AIModelDescriptor{"Claude", "claude", "claude-haiku-4-5", {AIModelCapabilities::textStreaming}}, "sk-ant-test",
        nowhere);
    AIModelRequest request;
    request.messages = {AIMessage::text(AIMessage::Role::user, "Source")};
    EXPECT_EQ(runTask(runTranscript(runtime.run(std::move(request), model, CancellationToken()))),
              std::vector<std::string>{"!Claude could not be reached. Check the connection and try again."});
}

TEST_F(ClaudeEndToEndTest, StoppingTheConsumerClosesTheConnectionAndReportsNothing)
{
    server.enqueue(LoopbackResponse::sse({claudeDelta("A")}).stall());
    CancellationToken token;
    auto stream = run(token);
    auto first = runTask(stream.next());
    ASSERT_TRUE(first.has_value());
    auto waiting = stream.next();
    token.cancel();
    EXPECT_THROW(runTask(std::move(waiting)), CancellationError);
    EXPECT_TRUE(runTask(server.waitForClientClose(1, 2s)));
}

TEST_F(ClaudeEndToEndTest, DroppingTheStreamAbortsTheTransfer)
{
    server.enqueue(LoopbackResponse::sse({claudeDelta("A")}).stall());
    {
        auto stream = run();
        ASSERT_TRUE(runTask(stream.next()).has_value());
    }
    EXPECT_TRUE(runTask(server.waitForClientClose(1, 2s)));
}
