#include "AITranscripts.h"
#include "RunTask.h"

#include "ClaudeModel/ClaudeClientError.h"
#include "ClaudeModel/HTTPClaudeMessagesClient.h"
#include "Support/HTTPTransportError.h"
#include "Support/JsonStyle.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Answers every request with the scripted status and body pieces, then ends the body
// normally or with the scripted error; records what it was asked to send.
class ScriptedClaudeTransport final : public HTTPTransport {
public:
    int status = 200;
    std::vector<std::string> body;
    std::exception_ptr bodyError;
    std::vector<HTTPRequest> requests;

    QCoro::Task<HTTPResponse> send(HTTPRequest request, CancellationToken token) override
    {
        requests.push_back(std::move(request));
        HTTPResponse response;
        response.statusCode = status;
        response.body = AsyncStream<std::string>::make(
            [body = body, error = bodyError](auto continuation, auto) { return play(body, error, continuation); },
            token);
        co_return response;
    }

private:
    static QCoro::Task<> play(std::vector<std::string> body, std::exception_ptr error,
                              AsyncStream<std::string>::Continuation continuation)
    {
        for (auto& piece : body) {
            continuation.yield(piece);
        }
        if (error) {
            std::rethrow_exception(error);
        }
        co_return;
    }
};

std::string messagesDelta(std::string_view text)
{
    return R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")" + std::string(text)
           + "\"}}";
}

const std::string stop = R"({"type":"message_stop"})";

class HTTPClaudeMessagesClientTest : public testing::Test {
protected:
    std::vector<std::string> run(int status, std::vector<std::string> body)
    {
        transport.status = status;
        transport.body = std::move(body);
        return runTask(modelTranscript(client.stream(request, "sk-ant-key", CancellationToken())));
    }

    ScriptedClaudeTransport transport;
    HTTPClaudeMessagesClient client{transport};
    ClaudeMessageRequest request{"claude-sonnet-4-6", "Summarize.", "Some \"text\" / with a slash", 4096};
};

const std::string invalidStream = "!Claude returned invalid stream data.";
const std::string incomplete = "!The Claude response stream ended before completion.";

} // namespace

TEST(ClaudeMessageRequest, WritesItsFiveMembersInOrder)
{
    const ClaudeMessageRequest request("claude-haiku-4-5", "", "Hi / there", 4096);
    EXPECT_EQ(declarationOrderJson(request.toJson()),
              R"({"model":"claude-haiku-4-5","system":"","messages":[{"role":"user","content":"Hi / there"}],)"
              R"("max_tokens":4096,"stream":true})");
}

TEST_F(HTTPClaudeMessagesClientTest, PostsTheRequestWithItsHeadersToTheMessagesEndpoint)
{
    EXPECT_EQ(run(200, {"data: " + messagesDelta("Hi") + "\n\n", "data: " + stop + "\n\n"}),
              (std::vector<std::string>{"Hi", "<completed>"}));
    ASSERT_EQ(transport.requests.size(), 1u);
    const auto& sent = transport.requests[0];
    EXPECT_EQ(sent.url, "https://api.anthropic.com/v1/messages");
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.inactivityTimeout, 90s);
    EXPECT_EQ(sent.headers, (std::vector<HTTPRequest::Header>{{"x-api-key", "sk-ant-key"},
                                                              {"anthropic-version", "2023-06-01"},
                                                              {"Accept", "text/event-stream"},
                                                              {"Content-Type", "application/json"}}));
    EXPECT_EQ(sent.body, R"({"model":"claude-sonnet-4-6","system":"Summarize.","messages":[{"role":"user",)"
                         R"("content":"Some \"text\" / with a slash"}],"max_tokens":4096,"stream":true})");
}

TEST_F(HTTPClaudeMessagesClientTest, ReadsTheEventStreamLineByLine)
{
    const std::string a = "data: " + messagesDelta("A");
    struct Case {
        const char* name;
        std::vector<std::string> body;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"LF lines with event names and comments",
         {"event: content_block_delta\n" + a + "\n\n: ping\n", "event: message_stop\ndata: " + stop + "\n\n"},
         {"A", "<completed>"}},
        {"CR LF lines", {a + "\r\n\r\ndata: " + stop + "\r\n"}, {"A", "<completed>"}},
        {"CR lines", {a + "\r\rdata: " + stop + "\r"}, {"A", "<completed>"}},
        {"lines cut across reads",
         {"da", "ta:" + messagesDelta("A").substr(0, 10), messagesDelta("A").substr(10) + "\r", "\ndata:" + stop},
         {"A", "<completed>"}},
        {"data with spaces and tabs around the JSON",
         {"data: \t " + messagesDelta("A") + " \t\ndata:" + stop + "\n"},
         {"A", "<completed>"}},
        {"empty data line ignored", {"data:\ndata:  \n" + a + "\ndata: " + stop + "\n"}, {"A", "<completed>"}},
        {"data lines are never joined", {"data: {\"type\":\n", "data: \"message_stop\"}\n"}, {invalidStream}},
        {"not JSON", {a + "\ndata: [DONE]\n"}, {"A", invalidStream}},
        {"JSON but not an object", {"data: 5\n"}, {invalidStream}},
        {"mistyped member",
         {R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":7}})"
          "\n"},
         {invalidStream}},
        {"invalid UTF-8 outside a string", {"data: \xff\n"}, {invalidStream}},
        {"invalid UTF-8 inside text read as U+FFFD",
         {"data: " + messagesDelta("a\xff") + "\ndata: " + stop + "\n"},
         {"a\xef\xbf\xbd", "<completed>"}},
        {"prefix case matters", {"Data: [DONE]\n " + a + "\n" + a + "\ndata: " + stop + "\n"}, {"A", "<completed>"}},
        {"events without type, other types and other deltas ignored",
         {R"(data: {"delta":{"type":"text_delta","text":"X"}})"
          "\n"
          R"(data: {"type":"message_start","message":{}})"
          "\n"
          R"(data: {"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{"}})"
          "\n"
          R"(data: {"type":"ping"})"
          "\n"
          + a + "\ndata: " + stop + "\n"},
         {"A", "<completed>"}},
        {"empty text neither yields nor counts",
         {"data: " + messagesDelta("") + "\ndata: " + stop + "\n"},
         {incomplete}},
        {"stop before any text", {"data: " + stop + "\n" + a + "\n"}, {incomplete}},
        {"nothing read after the stop", {a + "\ndata: " + stop + "\ndata: [DONE]\n"}, {"A", "<completed>"}},
        {"stop as the unterminated last line", {a + "\ndata: " + stop}, {"A", "<completed>"}},
        {"ends without stop", {a + "\n"}, {"A", incomplete}},
        {"no data line at all", {R"({"type":"message","content":[]})"}, {incomplete}},
        {"error event with a message",
         {a
          + "\n"
            R"(data: {"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"
            "\n"
          + a + "\n"},
         {"A", "!Claude rejected the request: Overloaded"}},
        {"error event without a message",
         {R"(data: {"type":"error"})"
          "\n"},
         {"!Claude returned HTTP status 200."}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(run(200, testCase.body), testCase.expected);
    }
}

TEST_F(HTTPClaudeMessagesClientTest, ReadsTheMessageOfARefusedRequest)
{
    const std::string longMessage(70'000, 'y');
    struct Case {
        const char* name;
        int status;
        std::vector<std::string> body;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"envelope",
         401,
         {R"({"type":"error","error":{"type":"authentication_error",)", R"("message":"invalid x-api-key"}})"},
         "!Claude rejected the request: invalid x-api-key"},
        {"empty message kept", 400, {R"({"error":{"message":""}})"}, "!Claude rejected the request: "},
        {"HTML page", 500, {"<html>oops</html>"}, "!Claude returned HTTP status 500."},
        {"no error member", 429, {R"({"message":"slow down"})"}, "!Claude returned HTTP status 429."},
        {"error without message",
         400,
         {R"({"error":{"type":"invalid_request_error"}})"},
         "!Claude returned HTTP status 400."},
        {"mistyped message", 400, {R"({"error":{"message":["x"]}})"}, "!Claude returned HTTP status 400."},
        {"body past the limit is cut",
         400,
         {R"({"error":{"message":")" + longMessage + "\"}}"},
         "!Claude returned HTTP status 400."},
        {"status 300 is refused", 300, {}, "!Claude returned HTTP status 300."},
        {"no HTTP status", 0, {}, "!Claude returned an invalid response."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(run(testCase.status, testCase.body), std::vector<std::string>{testCase.expected});
    }
    EXPECT_EQ(run(299, {"data: " + messagesDelta("A") + "\ndata: " + stop + "\n"}),
              (std::vector<std::string>{"A", "<completed>"}));
}

TEST_F(HTTPClaudeMessagesClientTest, PassesABrokenTransferOnAsItIs)
{
    transport.bodyError = std::make_exception_ptr(HTTPTransportError::timedOut());
    EXPECT_EQ(run(200, {"data: " + messagesDelta("A") + "\n"}),
              (std::vector<std::string>{"A", "!The request timed out."}));
}
