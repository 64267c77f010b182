#include "AITranscripts.h"
#include "UnusedBrowser.h"
#include "LoopbackHttpServer.h"
#include "RunTask.h"

#include "Services/OrvaneChatGPTCredentialProvider.h"
#include "AIRuntimeKit/SingleTurnAIRuntime.h"
#include "ChatGPTAuthKit/HTTPChatGPTModelsClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTResponsesClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTTokenClient.h"
#include "ChatGPTSubscriptionModel/ChatGPTSubscriptionAIModel.h"
#include "Services/AIConfigurationStore.h"
#include "Ports/BrowserOpening.h"
#include "Support/CancellationError.h"
#include "fake/InMemoryKeychain.h"
#include "linux/BootTimeClock.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace std::chrono_literals;

namespace {

const std::string responsesPath = "/backend-api/codex/responses";
const std::string modelsPath = "/backend-api/codex/models";
const std::string tokenPath = "/oauth/token";

std::string chatGPTDelta(std::string_view text)
{
    return "data: {\"type\":\"response.output_text.delta\",\"delta\":\"" + std::string(text) + "\"}\n\n";
}
const std::string chatGPTCompleted = "data: {\"type\":\"response.completed\",\"response\":{}}\n\n";
const LoopbackResponse answer = LoopbackResponse::sse({chatGPTDelta("Hel"), chatGPTDelta("lo"), chatGPTCompleted});
const std::vector<std::string> answered{"Hel", "lo", "=Hello"};
const LoopbackResponse refused = LoopbackResponse::json(401, R"({"detail":"Unauthorized"})");
const LoopbackResponse renewed =
    LoopbackResponse::json(200, R"({"access_token":"access-2","refresh_token":"refresh-2","expires_in":3600})");

// The account's backend and its identity provider on one loopback server: each path
// answers from its own queue.
class ChatGPTAccountEndToEndTest : public testing::Test {
protected:
    ChatGPTAccountEndToEndTest()
    {
        runTask(keychain.saveChatGPTOAuthCredential(ChatGPTOAuthCredential{.idToken = std::nullopt,
                                                                           .accessToken = "access-1",
                                                                           .refreshToken = "refresh-1",
                                                                           .expiresAt = Date::now().addingSeconds(3600),
                                                                           .accountId = "account-1",
                                                                           .email = "person@example.com",
                                                                           .planType = "plus"},
                                                    AIProvider::openAI));
        server.setHandler([this](const LoopbackRecordedRequest& request) {
            const auto path = request.target.substr(0, request.target.find('?'));
            auto& queue = answers[path];
            if (queue.empty()) {
                ADD_FAILURE() << "unexpected request to " << request.target;
                return LoopbackResponse::json(500, "{}");
            }
            auto next = queue.front();
            queue.pop_front();
            return next;
        });
    }

    AsyncStream<AIRunEvent> run(const CancellationToken& token = CancellationToken())
    {
        auto model = std::make_shared<ChatGPTSubscriptionAIModel>(
            AIModelDescriptor{"ChatGPT",
                              "openAI",
                              "gpt-5.6-sol",
                              {AIModelCapabilities::textStreaming, AIModelCapabilities::imageInput}},
            provider, responsesClient, clock);
        AIModelRequest request;
        request.messages = {AIMessage::text(AIMessage::Role::system, "Summarize."),
                            AIMessage::text(AIMessage::Role::user, "Source text")};
        return runtime.run(std::move(request), model, token);
    }

    // The requests that reached `path`, in order.
    std::vector<LoopbackRecordedRequest> requestsTo(const std::string& path) const
    {
        std::vector<LoopbackRecordedRequest> found;
        for (const auto& request : server.requests()) {
            if (request.target.starts_with(path)) {
                found.push_back(request);
            }
        }
        return found;
    }

    std::vector<std::string> bearersTo(const std::string& path) const
    {
        std::vector<std::string> bearers;
        for (const auto& request : requestsTo(path)) {
            bearers.push_back(request.header("Authorization").value_or("-"));
        }
        return bearers;
    }

    LoopbackHttpServer server;
    std::map<std::string, std::deque<LoopbackResponse>> answers;
    QtNetworkHTTPTransport transport;
    HTTPChatGPTTokenClient tokenClient{transport, 2s, server.baseUrl() + tokenPath};
    HTTPChatGPTModelsClient modelsClient{transport, 2s, server.url(modelsPath)};
    HTTPChatGPTResponsesClient responsesClient{transport, 2s, server.baseUrl() + responsesPath};
    InMemoryKeychain keychain;
    UnusedBrowser browser;
    BootTimeClock clock;
    AIConfigurationStore store{keychain, tokenClient, modelsClient, browser, clock};
    OrvaneChatGPTCredentialProvider provider{store};
    SingleTurnAIRuntime runtime;
};

} // namespace

TEST_F(ChatGPTAccountEndToEndTest, StreamsAResultAsTheSignedInAccount)
{
    answers[responsesPath] = {answer};
    EXPECT_EQ(runTask(runTranscript(run())), answered);

    const auto sent = requestsTo(responsesPath);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
    EXPECT_EQ(sent[0].header("ChatGPT-Account-ID"), "account-1");
    EXPECT_TRUE(requestsTo(tokenPath).empty());
}

TEST_F(ChatGPTAccountEndToEndTest, ARefusedTokenIsRenewedOnceAndTheRequestSentAgain)
{
    answers[responsesPath] = {refused, answer};
    answers[tokenPath] = {renewed};

    EXPECT_EQ(runTask(runTranscript(run())), answered);

    EXPECT_EQ(bearersTo(responsesPath), (std::vector<std::string>{"Bearer access-1", "Bearer access-2"}));
    const auto renewal = requestsTo(tokenPath);
    ASSERT_EQ(renewal.size(), 1U);
    EXPECT_NE(renewal[0].body.find("grant_type=refresh_token"), std::string::npos);
    EXPECT_NE(renewal[0].body.find("refresh_token=refresh-1"), std::string::npos);
    EXPECT_EQ(runTask(keychain.chatGPTOAuthCredential(AIProvider::openAI))->refreshToken, "refresh-2");
}

TEST_F(ChatGPTAccountEndToEndTest, ARenewalRefusedForGoodAsksToConnectAgain)
{
    answers[responsesPath] = {refused};
    answers[tokenPath] = {LoopbackResponse::json(401, R"({"error":"invalid_grant"})")};

    EXPECT_EQ(runTask(runTranscript(run())),
              std::vector<std::string>{"!Connect ChatGPT in AI Settings before summarizing."});
    EXPECT_FALSE(runTask(keychain.chatGPTOAuthCredential(AIProvider::openAI)));
    EXPECT_EQ(store.openAIChatGPTConnection(), ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}});
}

TEST_F(ChatGPTAccountEndToEndTest, AShortRateLimitIsWaitedOutAndRetriedOnce)
{
    answers[responsesPath] = {LoopbackResponse::json(429, R"({"error":{"message":"Slow down","retry_after":0.3}})"),
                              answer};
    QElapsedTimer elapsed;
    elapsed.start();

    EXPECT_EQ(runTask(runTranscript(run())), answered);

    EXPECT_GE(elapsed.elapsed(), 300);
    EXPECT_EQ(requestsTo(responsesPath).size(), 2U);
}

TEST_F(ChatGPTAccountEndToEndTest, RefusalsThatARetryCannotMendEndAtOnce)
{
    struct Case {
        const char* name;
        LoopbackResponse response;
        std::vector<std::string> transcript;
    };
    const std::vector<Case> cases{
        {"usage limit",
         LoopbackResponse::json(
             429, R"({"error":{"type":"usage_limit_reached","message":"The Usage Limit has been reached"}})"),
         {"!ChatGPT is rate limited. Try again after the limit resets."}},
        {"long rate limit",
         LoopbackResponse::json(429, "{}").header("Retry-After", "30"),
         {"!ChatGPT is rate limited. Try again in 30 seconds."}},
        {"text, then the failure",
         LoopbackResponse::sse({chatGPTDelta("A"),
                                R"(data: {"type":"response.failed","response":{"error":{"message":"Overloaded"}}})"
                                "\n\n"}),
         {"A", "!ChatGPT: Overloaded"}},
        {"text, then the end of the connection",
         LoopbackResponse::sse({chatGPTDelta("A")}),
         {"A", "!ChatGPT ended the response before reporting completion."}},
    };
    for (const auto& [name, response, transcript] : cases) {
        SCOPED_TRACE(name);
        const auto before = requestsTo(responsesPath).size();
        answers[responsesPath] = {response};
        EXPECT_EQ(runTask(runTranscript(run())), transcript);
        EXPECT_EQ(requestsTo(responsesPath).size(), before + 1);
    }
    EXPECT_TRUE(requestsTo(tokenPath).empty());
}

TEST_F(ChatGPTAccountEndToEndTest, StoppingDuringTheRateLimitWaitEndsTheRunSilently)
{
    answers[responsesPath] = {LoopbackResponse::json(429, "{}").header("Retry-After", "1")};
    const CancellationToken token;
    auto stream = run(token);
    ASSERT_TRUE(runTask(server.waitForRequests(1)));

    token.cancel();
    EXPECT_THROW(runTask(runTranscript(std::move(stream))), CancellationError);
    EXPECT_FALSE(runTask(server.waitForRequests(2, 1500ms)));
}

TEST_F(ChatGPTAccountEndToEndTest, TheModelListIsReloadedAfterARenewalWhenTheCatalogueRefusesTheToken)
{
    answers[modelsPath] = {refused, LoopbackResponse::json(200, R"({"models":[
        {"slug":"gpt-b","display_name":"B","visibility":"list","priority":2},
        {"slug":"gpt-a","display_name":"A","visibility":"list","priority":1}]})")};
    answers[tokenPath] = {renewed};

    EXPECT_TRUE(runTask(store.refreshChatGPTModels(CancellationToken())));

    EXPECT_EQ(store.chatGPTModels(), (std::vector<ChatGPTModel>{{"gpt-a", "A", "list", 1}, {"gpt-b", "B", "list", 2}}));
    EXPECT_EQ(bearersTo(modelsPath), (std::vector<std::string>{"Bearer access-1", "Bearer access-2"}));
    EXPECT_EQ(requestsTo(tokenPath).size(), 1U);
}
