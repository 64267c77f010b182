#include "AITranscripts.h"
#include "RunTask.h"
#include "SummaryModelRequest.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "ClaudeModel/ClaudeAIModel.h"
#include "ClaudeModel/ClaudeClientError.h"
#include "Support/CancellationError.h"
#include "Support/HTTPTransportError.h"
#include "Support/JsonEncodingError.h"
#include "Support/JsonStyle.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// A client whose every stream yields the scripted pieces, then ends with the scripted
// error or, without one, normally after the scripted completion.
class ScriptedClaudeClient final : public ClaudeClient {
public:
    std::vector<std::string> pieces;
    std::exception_ptr error;
    AIModelCompletion completion;
    std::vector<ClaudeMessageRequest> requests;
    std::vector<std::string> apiKeys;

    AsyncStream<AIModelEvent> stream(ClaudeMessageRequest request, std::string apiKey,
                                     const CancellationToken& parent) override
    {
        requests.push_back(std::move(request));
        apiKeys.push_back(std::move(apiKey));
        return AsyncStream<AIModelEvent>::make(
            [pieces = pieces, error = error, completion = completion](auto continuation, auto token) {
                return play(pieces, error, completion, continuation, token);
            },
            parent);
    }

private:
    static QCoro::Task<> play(std::vector<std::string> pieces, std::exception_ptr error, AIModelCompletion completion,
                              AsyncStream<AIModelEvent>::Continuation continuation, CancellationToken)
    {
        for (auto& piece : pieces) {
            continuation.yield(AIModelEvent{AIModelEvent::TextDelta{piece}});
        }
        if (error) {
            std::rethrow_exception(error);
        }
        continuation.yield(AIModelEvent{completion});
        co_return;
    }
};

AIModelDescriptor claude(AIModelCapabilities capabilities = {AIModelCapabilities::textStreaming})
{
    return AIModelDescriptor{"Claude", "claude", "claude-sonnet-4-6", capabilities};
}

AIModelRequest claudeImagePreparation()
{
    AIModelRequest request = summaryModelRequest();
    request.messages.back().content.push_back(AIContentPart{AIImageContent{"data:image/png;base64,AAAA"}});
    return request;
}

std::string claudeFailure(const std::string& message)
{
    return "!Claude: " + message;
}

} // namespace

TEST(ClaudeAIModel, MapsTheClientsPiecesAndErrors)
{
    const std::string incomplete = "!Claude ended the response before reporting completion.";
    const std::string unreachable = "!Claude could not be reached. Check the connection and try again.";
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::exception_ptr error;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"pieces unchanged, then completion", {" Hel", "lo \n"}, {}, {" Hel", "lo \n", "<completed>"}},
        {"incomplete stream",
         {"Hel"},
         std::make_exception_ptr(ClaudeClientError::incompleteStream()),
         {"Hel", incomplete}},
        {"refused with a message",
         {},
         std::make_exception_ptr(ClaudeClientError::server(401, "invalid x-api-key")),
         {claudeFailure("Claude rejected the request: invalid x-api-key")}},
        {"refused without a message",
         {},
         std::make_exception_ptr(ClaudeClientError::server(429, std::nullopt)),
         {claudeFailure("Claude returned HTTP status 429.")}},
        {"invalid stream",
         {"A"},
         std::make_exception_ptr(ClaudeClientError::invalidStream()),
         {"A", claudeFailure("Claude returned invalid stream data.")}},
        {"invalid response",
         {},
         std::make_exception_ptr(ClaudeClientError::invalidResponse()),
         {claudeFailure("Claude returned an invalid response.")}},
        {"timeout", {}, std::make_exception_ptr(HTTPTransportError::timedOut()), {unreachable}},
        {"no connection",
         {},
         std::make_exception_ptr(HTTPTransportError::connectionFailed("Connection refused")),
         {unreachable}},
        {"anything else",
         {},
         std::make_exception_ptr(JsonEncodingError("Bad text.")),
         {claudeFailure("The request could not be completed.")}},
        {"cancelled transfer", {"A"}, std::make_exception_ptr(CancellationError()), {"A", "<cancelled>"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScriptedClaudeClient client;
        client.pieces = testCase.pieces;
        client.error = testCase.error;
        ClaudeAIModel model(claude(), "sk-ant-key", client);
        EXPECT_EQ(runTask(modelTranscript(model.stream(summaryModelRequest(), CancellationToken()))),
                  testCase.expected);
    }
}

TEST(ClaudeAIModel, SendsOneTextRequestWithTheStoredKey)
{
    ScriptedClaudeClient client;
    client.pieces = {"A"};
    ClaudeAIModel model(claude(), "sk-ant-key", client);

    runTask(modelTranscript(model.stream(summaryModelRequest(), CancellationToken())));
    runTask(modelTranscript(model.stream(summaryModelRequest(std::nullopt), CancellationToken())));
    ASSERT_EQ(client.requests.size(), 2u);
    EXPECT_EQ(client.requests[0], ClaudeMessageRequest("claude-sonnet-4-6", "Summarize.", "Source text", 4096));
    EXPECT_EQ(client.requests[1], ClaudeMessageRequest("claude-sonnet-4-6", "", "Source text", 4096))
        << "the system text is always sent";
    EXPECT_EQ(client.apiKeys, (std::vector<std::string>{"sk-ant-key", "sk-ant-key"}));
}

TEST(ClaudeAIModel, RefusesAnImageBeforeSendingAnythingWhateverItsDescriptorSays)
{
    const std::string refused = "!Claude does not support image input.";
    for (const auto capabilities :
         {AIModelCapabilities{AIModelCapabilities::textStreaming},
          AIModelCapabilities{AIModelCapabilities::textStreaming, AIModelCapabilities::imageInput}}) {
        ScriptedClaudeClient client;
        ClaudeAIModel model(claude(capabilities), "sk-ant-key", client);
        EXPECT_EQ(runTask(modelTranscript(model.stream(claudeImagePreparation(), CancellationToken()))),
                  std::vector<std::string>{refused});
        EXPECT_TRUE(client.requests.empty());
    }
}

TEST(ClaudeAIModel, PassesAnInvalidRequestOnUnchanged)
{
    ScriptedClaudeClient client;
    ClaudeAIModel model(claude(), "sk-ant-key", client);
    AIModelRequest empty;
    EXPECT_EQ(runTask(modelTranscript(model.stream(empty, CancellationToken()))),
              std::vector<std::string>{
                  "!A single-turn request must contain optional system instructions followed by one user message."});
    EXPECT_TRUE(client.requests.empty());
}
