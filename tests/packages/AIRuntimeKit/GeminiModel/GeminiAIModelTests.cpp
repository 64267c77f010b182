#include "AITranscripts.h"
#include "RunTask.h"
#include "SummaryModelRequest.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "GeminiModel/GeminiAIModel.h"
#include "GeminiModel/GeminiClientError.h"
#include "Support/HTTPTransportError.h"
#include "Support/JsonEncodingError.h"

#include <gtest/gtest.h>

namespace {

// A client whose every stream yields the scripted pieces, then ends with the scripted
// error or, without one, normally after the scripted completion.
class ScriptedGeminiClient final : public GeminiClient {
public:
    std::vector<std::string> pieces;
    std::exception_ptr error;
    AIModelCompletion completion;
    std::vector<GeminiGenerationRequest> requests;
    std::vector<std::string> apiKeys;

    AsyncStream<AIModelEvent> stream(GeminiGenerationRequest request, std::string apiKey,
                                     const CancellationToken& parent) override
    {
        requests.push_back(std::move(request));
        apiKeys.push_back(std::move(apiKey));
        return AsyncStream<AIModelEvent>::make(
            [pieces = pieces, error = error, completion = completion](auto continuation, auto) {
                return play(pieces, error, completion, continuation);
            },
            parent);
    }

private:
    static QCoro::Task<> play(std::vector<std::string> pieces, std::exception_ptr error, AIModelCompletion completion,
                              AsyncStream<AIModelEvent>::Continuation continuation)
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

AIModelDescriptor gemini(AIModelCapabilities capabilities = {AIModelCapabilities::textStreaming})
{
    return AIModelDescriptor{"Google Gemini", "gemini", "gemini-3-flash-preview", capabilities};
}

} // namespace

TEST(GeminiAIModel, MapsTheClientsPiecesAndErrors)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::exception_ptr error;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"pieces unchanged, then completion", {"Hel", " lo "}, {}, {"Hel", " lo ", "<completed>"}},
        {"rejected with a message",
         {},
         std::make_exception_ptr(GeminiClientError::server(400, "API key not valid.")),
         {"!Google Gemini: Google Gemini rejected the request: API key not valid."}},
        {"rejected without a message",
         {"A"},
         std::make_exception_ptr(GeminiClientError::server(429, std::nullopt)),
         {"A", "!Google Gemini: Google Gemini returned HTTP status 429."}},
        {"invalid response",
         {},
         std::make_exception_ptr(GeminiClientError::invalidResponse()),
         {"!Google Gemini: Google Gemini returned an invalid response."}},
        {"invalid stream",
         {"A"},
         std::make_exception_ptr(GeminiClientError::invalidStream()),
         {"A", "!Google Gemini: Google Gemini returned invalid stream data."}},
        {"incomplete stream",
         {"A"},
         std::make_exception_ptr(GeminiClientError::incompleteStream()),
         {"A", "!Google Gemini ended the response before reporting completion."}},
        {"timeout",
         {},
         std::make_exception_ptr(HTTPTransportError::timedOut()),
         {"!Google Gemini could not be reached. Check the connection and try again."}},
        {"connection lost",
         {"A"},
         std::make_exception_ptr(HTTPTransportError::connectionFailed("Connection reset")),
         {"A", "!Google Gemini could not be reached. Check the connection and try again."}},
        {"body not encodable",
         {},
         std::make_exception_ptr(JsonEncodingError("Invalid UTF-8.")),
         {"!Google Gemini: The request could not be completed."}},
        {"provider error passes unchanged",
         {},
         std::make_exception_ptr(AIProviderError::rateLimited("Other", 3.0)),
         {"!" + AIProviderError::rateLimited("Other", 3.0).description()}},
        {"cancelled transfer", {"A"}, std::make_exception_ptr(CancellationError()), {"A", "<cancelled>"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScriptedGeminiClient client;
        client.pieces = testCase.pieces;
        client.error = testCase.error;
        GeminiAIModel model(gemini(), "AIza-key", client);
        EXPECT_EQ(runTask(modelTranscript(model.stream(summaryModelRequest(), CancellationToken()))),
                  testCase.expected);
    }
}

TEST(GeminiAIModel, BuildsOneInteractionsRequestFromTheSingleTurn)
{
    ScriptedGeminiClient client;
    client.pieces = {"A"};
    GeminiAIModel model(gemini(), "AIza-key", client);
    runTask(modelTranscript(model.stream(summaryModelRequest(), CancellationToken())));
    runTask(modelTranscript(model.stream(summaryModelRequest(std::nullopt), CancellationToken())));
    EXPECT_EQ(client.requests,
              (std::vector<GeminiGenerationRequest>{
                  {.model = "gemini-3-flash-preview", .systemInstruction = "Summarize.", .input = "Source text"},
                  {.model = "gemini-3-flash-preview", .systemInstruction = "", .input = "Source text"},
              }));
    EXPECT_EQ(client.apiKeys, (std::vector<std::string>{"AIza-key", "AIza-key"}));
}

TEST(GeminiAIModel, RefusesAnImageBeforeSendingAnything)
{
    AIModelRequest request = summaryModelRequest();
    request.messages.back().content.push_back(AIContentPart{AIImageContent{"data:image/png;base64,AAAA"}});
    const std::vector<std::string> refused{"!Google Gemini does not support image input."};
    for (const auto& capabilities :
         {AIModelCapabilities{AIModelCapabilities::textStreaming},
          AIModelCapabilities{AIModelCapabilities::textStreaming, AIModelCapabilities::imageInput}}) {
        ScriptedGeminiClient client;
        GeminiAIModel model(gemini(capabilities), "AIza-key", client);
        EXPECT_EQ(runTask(modelTranscript(model.stream(request, CancellationToken()))), refused);
        EXPECT_TRUE(client.requests.empty());
    }
}
