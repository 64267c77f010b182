#include "AITranscripts.h"
#include "RunTask.h"
#include "SummaryModelRequest.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "OpenAICompatibleKit/OpenAICompatibleClientError.h"
#include "OpenAICompatibleModel/OpenAICompatibleAIModel.h"
#include "Support/HTTPTransportError.h"
#include "Support/JsonEncodingError.h"
#include "Support/JsonStyle.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using StreamEvent = ChatCompletionStreamEvent;

// A client whose every stream yields the scripted events, then ends normally or with
// the scripted error.
class ScriptedChatCompletionsClient final : public OpenAICompatibleClient {
public:
    std::vector<StreamEvent> events;
    std::exception_ptr error;
    std::vector<ChatCompletionRequest> requests;

    AsyncStream<StreamEvent> streamChatCompletion(ChatCompletionRequest request, OpenAICompatibleConnection,
                                                  const CancellationToken& parent) override
    {
        requests.push_back(std::move(request));
        return AsyncStream<StreamEvent>::make(
            [events = events, error = error](auto continuation, auto token) {
                return play(events, error, continuation, token);
            },
            parent);
    }

private:
    static QCoro::Task<> play(std::vector<StreamEvent> events, std::exception_ptr error,
                              AsyncStream<StreamEvent>::Continuation continuation, CancellationToken)
    {
        for (auto& event : events) {
            continuation.yield(event);
        }
        if (error) {
            std::rethrow_exception(error);
        }
        co_return;
    }
};

AIModelDescriptor openAI(AIModelCapabilities capabilities = {AIModelCapabilities::textStreaming,
                                                             AIModelCapabilities::imageInput})
{
    return AIModelDescriptor{"OpenAI", "openAI", "gpt-5.4", capabilities};
}

AIModelRequest imagePreparation()
{
    AIModelRequest request = summaryModelRequest();
    request.messages.back().content.push_back(AIContentPart{AIImageContent{"data:image/png;base64,AAAA"}});
    return request;
}

std::string body(const ChatCompletionRequest& request)
{
    return declarationOrderJson(request.toJson());
}

} // namespace

TEST(OpenAICompatibleAIModel, MapsTheClientsEventsAndErrors)
{
    const StreamEvent hello{StreamEvent::TextDelta{"Hel"}};
    const StreamEvent lo{StreamEvent::TextDelta{"lo"}};
    struct Case {
        const char* name;
        std::vector<StreamEvent> events;
        std::exception_ptr error;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"deltas and completion",
         {hello, StreamEvent{StreamEvent::Ignored{}}, lo, StreamEvent{StreamEvent::Completed{}},
          StreamEvent{StreamEvent::TextDelta{"after"}}},
         {},
         {"Hel", "lo", "<completed>"}},
        {"ended without completion",
         {hello},
         {},
         {"Hel", "!" + AIProviderError::incompleteResponse("OpenAI").description()}},
        {"error event",
         {hello, StreamEvent{StreamEvent::Failed{"Overloaded"}}},
         {},
         {"Hel", "!" + AIProviderError::requestFailed("OpenAI", "Overloaded").description()}},
        {"timeout",
         {},
         std::make_exception_ptr(HTTPTransportError::timedOut()),
         {"!OpenAI could not be reached. Check the connection and try again."}},
        {"no connection",
         {},
         std::make_exception_ptr(HTTPTransportError::connectionFailed("Connection refused")),
         {"!OpenAI could not be reached. Check the connection and try again."}},
        {"refused",
         {},
         std::make_exception_ptr(OpenAICompatibleClientError::server(401, "Incorrect API key")),
         {"!"
          + AIProviderError::requestFailed("OpenAI", "The AI provider rejected the request: Incorrect API key")
                .description()}},
        {"incomplete stream",
         {hello},
         std::make_exception_ptr(OpenAICompatibleClientError::incompleteStream()),
         {"Hel", "!" + AIProviderError::incompleteResponse("OpenAI").description()}},
        {"invalid stream data",
         {},
         std::make_exception_ptr(OpenAICompatibleClientError::invalidUTF8()),
         {"!"
          + AIProviderError::requestFailed("OpenAI", "The AI provider returned invalid stream data.").description()}},
        {"body not encodable",
         {},
         std::make_exception_ptr(JsonEncodingError("Bad text.")),
         {"!" + AIProviderError::requestFailed("OpenAI", "Bad text.").description()}},
        {"cancelled transfer", {hello}, std::make_exception_ptr(CancellationError()), {"Hel", "<cancelled>"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScriptedChatCompletionsClient client;
        client.events = testCase.events;
        client.error = testCase.error;
        OpenAICompatibleAIModel model(openAI(), OpenAICompatibleConnection{}, client);
        EXPECT_EQ(runTask(modelTranscript(model.stream(summaryModelRequest(), CancellationToken()))),
                  testCase.expected);
    }
}

TEST(OpenAICompatibleAIModel, BuildsOneChatCompletionsRequest)
{
    ScriptedChatCompletionsClient client;
    client.events = {StreamEvent{StreamEvent::Completed{}}};
    OpenAICompatibleAIModel model(openAI(), OpenAICompatibleConnection{}, client);

    runTask(modelTranscript(model.stream(summaryModelRequest(std::nullopt), CancellationToken())));
    runTask(modelTranscript(model.stream(imagePreparation(), CancellationToken())));
    ASSERT_EQ(client.requests.size(), 2u);
    EXPECT_EQ(body(client.requests[0]), body(ChatCompletionRequest("gpt-5.4", "", "Source text")))
        << "a system message is always sent";
    EXPECT_EQ(body(client.requests[1]),
              body(ChatCompletionRequest("gpt-5.4", "Summarize.", "Source text", "data:image/png;base64,AAAA")));
}

TEST(OpenAICompatibleAIModel, RefusesAnImageTheModelCannotTakeBeforeSendingAnything)
{
    ScriptedChatCompletionsClient client;
    OpenAICompatibleAIModel model(openAI(AIModelCapabilities{AIModelCapabilities::textStreaming}),
                                  OpenAICompatibleConnection{}, client);
    EXPECT_EQ(
        runTask(modelTranscript(model.stream(imagePreparation(), CancellationToken()))),
        std::vector<std::string>{"!" + AIProviderError::unsupportedCapability("OpenAI", "image input").description()});
    EXPECT_TRUE(client.requests.empty());
}
