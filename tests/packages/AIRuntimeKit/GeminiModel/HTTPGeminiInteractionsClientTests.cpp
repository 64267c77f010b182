#include "AITranscripts.h"
#include "RunTask.h"

#include "GeminiModel/GeminiClientError.h"
#include "GeminiModel/HTTPGeminiInteractionsClient.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Answers every request with the scripted status and body, each chunk delivered as one
// read, and remembers the requests.
class ScriptedGeminiTransport final : public HTTPTransport {
public:
    int status = 200;
    std::vector<std::string> chunks;
    std::vector<HTTPRequest> requests;

    QCoro::Task<HTTPResponse> send(HTTPRequest request, CancellationToken token) override
    {
        requests.push_back(std::move(request));
        HTTPResponse response;
        response.statusCode = status;
        response.body = AsyncStream<std::string>::make(
            [chunks = chunks](auto continuation, auto) { return play(chunks, continuation); }, token);
        co_return response;
    }

private:
    static QCoro::Task<> play(std::vector<std::string> chunks, AsyncStream<std::string>::Continuation continuation)
    {
        for (auto& chunk : chunks) {
            continuation.yield(chunk);
        }
        co_return;
    }
};

std::string interactionDelta(std::string_view text, std::string_view type = "text")
{
    return R"(data: {"event_type":"step.delta","delta":{"type":")" + std::string(type) + R"(","text":")"
           + std::string(text) + "\"}}\n\n";
}

std::string interactionCompleted(std::string_view status = "completed")
{
    return R"(data: {"event_type":"interaction.completed","interaction":{"status":")" + std::string(status)
           + "\"}}\n\n";
}

const std::string invalidInteractionsStream = "!Google Gemini returned invalid stream data.";
const std::string noText = "!The Google Gemini response did not contain generated text.";

class HTTPGeminiInteractionsClientTest : public testing::Test {
protected:
    std::vector<std::string> run(std::vector<std::string> chunks, int status = 200)
    {
        transport.status = status;
        transport.chunks = std::move(chunks);
        return runTask(modelTranscript(client.stream(request, "AIza-secret", CancellationToken())));
    }

    ScriptedGeminiTransport transport;
    HTTPGeminiInteractionsClient client{transport};
    GeminiGenerationRequest request{
        .model = "gemini-3-flash-preview", .systemInstruction = "", .input = "Text / with \"quotes\""};
};

} // namespace

TEST_F(HTTPGeminiInteractionsClientTest, PostsTheInteractionsRequestWithTheKeyInAHeader)
{
    run({interactionDelta("A"), interactionCompleted()});
    ASSERT_EQ(transport.requests.size(), 1u);
    const auto& sent = transport.requests[0];
    EXPECT_EQ(sent.url, "https://generativelanguage.googleapis.com/v1beta/interactions?alt=sse");
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.inactivityTimeout, 90s);
    EXPECT_EQ(sent.headers, (std::vector<HTTPRequest::Header>{
                                {"x-goog-api-key", "AIza-secret"},
                                {"Accept", "text/event-stream"},
                                {"Content-Type", "application/json"},
                            }));
    EXPECT_EQ(
        sent.body,
        R"({"model":"gemini-3-flash-preview","system_instruction":"","input":"Text / with \"quotes\"","stream":true})");
}

TEST_F(HTTPGeminiInteractionsClientTest, ReadsTheEventsLineByLine)
{
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> expected;
    };
    const std::string errorEvent = "data: {\"event_type\":\"error\",\"error\":{\"message\":\"Quota exceeded\"}}\n";
    const std::vector<Case> cases = {
        {"deltas then completion",
         {interactionDelta("Hel"), interactionDelta("lo"), interactionCompleted()},
         {"Hel", "lo", "<completed>"}},
        {"CR LF lines",
         {"data: {\"event_type\":\"step.delta\",\"delta\":{\"type\":\"text\",\"text\":\"A\"}}\r\n\r\n",
          "data: {\"event_type\":\"interaction.completed\",\"interaction\":{\"status\":\"completed\"}}\r\n"},
         {"A", "<completed>"}},
        {"CR lines, CR LF split across reads",
         {"data: {\"event_type\":\"step.delta\",\"delta\":{\"type\":\"text\",\"text\":\"A\"}}\r",
          "\ndata: {\"event_type\":\"interaction.completed\",\"interaction\":{\"status\":\"completed\"}}\r"},
         {"A", "<completed>"}},
        {"line split across reads",
         {interactionDelta("AB").substr(0, 20), interactionDelta("AB").substr(20), interactionCompleted()},
         {"AB", "<completed>"}},
        {"last line without terminator",
         {interactionDelta("A"),
          "data: {\"event_type\":\"interaction.completed\",\"interaction\":{\"status\":\"completed\"}}"},
         {"A", "<completed>"}},
        {"no space, spaces and tabs around the payload",
         {"data:{\"event_type\":\"step.delta\",\"delta\":{\"type\":\"text\",\"text\":\" A \"}}\n",
          "data: \t {\"event_type\":\"interaction.completed\",\"interaction\":{\"status\":\"completed\"}} \t\n"},
         {" A ", "<completed>"}},
        {"other lines, empty data, [DONE], unknown and untyped events ignored",
         {"event: step.delta\n: comment\nDATA: nonsense\ndata:\ndata: [DONE]\n",
          "data: {\"delta\":{\"type\":\"text\",\"text\":\"x\"}}\n",
          "data: {\"event_type\":\"interaction.start\",\"extra\":[1]}\n", interactionDelta("A"),
          interactionCompleted()},
         {"A", "<completed>"}},
        {"invalid UTF-8 inside text becomes U+FFFD",
         {interactionDelta("\xff"), interactionCompleted()},
         {"\xef\xbf\xbd", "<completed>"}},
        {"invalid UTF-8 outside a string", {"data: \xff\n"}, {invalidInteractionsStream}},
        {"not JSON",
         {interactionDelta("A"), "data: {oops\n", interactionCompleted()},
         {"A", invalidInteractionsStream}},
        {"JSON but not an object", {"data: 42\n"}, {invalidInteractionsStream}},
        {"member of the wrong type", {"data: {\"event_type\":7}\n"}, {invalidInteractionsStream}},
        {"nested member of the wrong type",
         {"data: {\"event_type\":\"step.delta\",\"delta\":\"text\"}\n"},
         {invalidInteractionsStream}},
        {"data lines are never joined",
         {"data: {\"event_type\":\n", "data: \"step.delta\"}\n"},
         {invalidInteractionsStream}},
        {"other delta types and empty text yield nothing and do not count",
         {interactionDelta("thinking", "thought"), interactionDelta(""), interactionCompleted()},
         {noText}},
        {"completed before any text", {interactionCompleted(), interactionDelta("A")}, {noText}},
        {"unfinished status does not end the reading",
         {interactionDelta("A"), interactionCompleted("in_progress"), interactionDelta("B"), interactionCompleted()},
         {"A", "B", "<completed>"}},
        {"completion without interaction or status ignored",
         {interactionDelta("A"), "data: {\"event_type\":\"interaction.completed\"}\n",
          "data: {\"event_type\":\"interaction.completed\",\"interaction\":{}}\n"},
         {"A", noText}},
        {"nothing read after completion",
         {interactionDelta("A"), interactionCompleted(), "data: {oops\n"},
         {"A", "<completed>"}},
        {"text then the body ends", {interactionDelta("A")}, {"A", noText}},
        {"plain JSON object", {"{\"outputs\":[{\"text\":\"A\"}]}"}, {noText}},
        {"empty body", {}, {noText}},
        {"error event with a message",
         {interactionDelta("A"), errorEvent, interactionCompleted()},
         {"A", "!Google Gemini rejected the request: Quota exceeded"}},
        {"error event without a message",
         {"data: {\"event_type\":\"error\"}\n"},
         {"!Google Gemini returned HTTP status 200."}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(run(testCase.chunks), testCase.expected);
    }
}

TEST_F(HTTPGeminiInteractionsClientTest, ReadsTheMessageOfARefusedRequest)
{
    struct Case {
        const char* name;
        int status;
        std::vector<std::string> chunks;
        std::string expected;
    };
    const std::string bigPrefix = R"({"error":{"message":")" + std::string(65'536, 'x');
    const std::vector<Case> cases = {
        {"envelope with a message",
         400,
         {R"({"error":{"code":400,"message":"API key not valid."}})"},
         "!Google Gemini rejected the request: API key not valid."},
        {"message split across reads",
         429,
         {R"({"error":{"mess)", R"(age":"Slow down"}})"},
         "!Google Gemini rejected the request: Slow down"},
        {"no message", 401, {R"({"error":{"status":"UNAUTHENTICATED"}})"}, "!Google Gemini returned HTTP status 401."},
        {"top-level message only", 403, {R"({"message":"nope"})"}, "!Google Gemini returned HTTP status 403."},
        {"error not an object", 400, {R"({"error":"bad"})"}, "!Google Gemini returned HTTP status 400."},
        {"HTML page", 500, {"<html>oops</html>"}, "!Google Gemini returned HTTP status 500."},
        {"body past 65,536 bytes is cut before decoding",
         400,
         {bigPrefix, "\"}}"},
         "!Google Gemini returned HTTP status 400."},
        {"status 300 is refused", 300, {"{}"}, "!Google Gemini returned HTTP status 300."},
        {"no HTTP status", 0, {}, "!Google Gemini returned an invalid response."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(run(testCase.chunks, testCase.status), std::vector<std::string>{testCase.expected});
    }
    EXPECT_EQ(run({interactionDelta("A"), interactionCompleted()}, 299),
              (std::vector<std::string>{"A", "<completed>"}));
}
