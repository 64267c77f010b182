#include "AITranscripts.h"
#include "RunTask.h"
#include "SummaryModelRequest.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "ChatGPTAuthKit/ChatGPTResponsesClientError.h"
#include "ChatGPTSubscriptionModel/ChatGPTSubscriptionAIModel.h"
#include "Support/CancellationError.h"
#include "Support/HTTPTransportError.h"
#include "Support/JsonEncodingError.h"
#include "fake/ManualClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// What one call of the client delivers: its events, then the error it fails with, or
// a normal end when there is none.
struct Attempt {
    std::vector<ChatGPTResponsesEvent> events;
    std::exception_ptr error;
};

// A client that plays one scripted attempt per call and records what it was called with.
class ScriptedResponsesClient final : public ChatGPTResponsesClient {
public:
    std::deque<Attempt> attempts;
    std::vector<ChatGPTResponsesRequest> requests;
    std::vector<std::string> accessTokens;
    std::vector<std::string> accountIds;

    AsyncStream<ChatGPTResponsesEvent> streamResponse(ChatGPTResponsesRequest request, std::string accessToken,
                                                      std::string accountId, const CancellationToken& parent) override
    {
        requests.push_back(std::move(request));
        accessTokens.push_back(std::move(accessToken));
        accountIds.push_back(std::move(accountId));
        Attempt attempt;
        if (attempts.empty()) {
            ADD_FAILURE() << "unscripted attempt " << requests.size();
        } else {
            attempt = attempts.front();
            attempts.pop_front();
        }
        return AsyncStream<ChatGPTResponsesEvent>::make(
            [attempt](auto continuation, auto token) { return play(attempt, continuation, token); }, parent);
    }

private:
    static QCoro::Task<> play(Attempt attempt, AsyncStream<ChatGPTResponsesEvent>::Continuation continuation,
                              CancellationToken)
    {
        for (auto& event : attempt.events) {
            continuation.yield(event);
        }
        if (attempt.error) {
            std::rethrow_exception(attempt.error);
        }
        co_return;
    }
};

const ChatGPTCredential cachedCredential{"access-1", "account-7"};
const ChatGPTCredential refreshedCredential{"access-2", "account-7"};

// Hands out the cached credential, or a refreshed one when forced; either call can be
// scripted to fail instead.
class ScriptedCredentials final : public ChatGPTCredentialProviding {
public:
    std::vector<bool> forceRefreshFlags;
    std::exception_ptr cachedError;
    std::exception_ptr refreshError;

    QCoro::Task<ChatGPTCredential> credential(bool forceRefresh) override
    {
        forceRefreshFlags.push_back(forceRefresh);
        return answer(forceRefresh ? refreshError : cachedError, forceRefresh ? refreshedCredential : cachedCredential);
    }

private:
    static QCoro::Task<ChatGPTCredential> answer(std::exception_ptr error, ChatGPTCredential credential)
    {
        if (error) {
            std::rethrow_exception(error);
        }
        co_return credential;
    }
};

// An error of the application's credential provider, which must reach the consumer as it is.
class SignInExpired final : public DescribedError {
public:
    SignInExpired() : DescribedError("Sign in to ChatGPT again.") {}
};

AIModelDescriptor chatGPT(AIModelCapabilities capabilities = {AIModelCapabilities::textStreaming,
                                                              AIModelCapabilities::imageInput})
{
    return AIModelDescriptor{"ChatGPT", "openAI", "gpt-5.4", capabilities};
}

ChatGPTResponsesEvent responsesDelta(std::string text)
{
    return {ChatGPTResponsesEvent::OutputTextDelta{std::move(text)}};
}
const ChatGPTResponsesEvent responsesCompleted{ChatGPTResponsesEvent::Completed{}};
const ChatGPTResponsesEvent ignoredResponsesStep{ChatGPTResponsesEvent::Ignored{}};

std::exception_ptr unauthorized()
{
    return std::make_exception_ptr(ChatGPTResponsesClientError::server(401, R"({"detail":"Unauthorized"})"));
}

std::exception_ptr rateLimited(std::optional<double> retryAfter, std::string body = R"({"error":{}})")
{
    return std::make_exception_ptr(ChatGPTResponsesClientError::rateLimited(std::move(body), retryAfter));
}

const Attempt answered{{responsesDelta("A"), responsesCompleted}, {}};
const std::vector<std::string> answeredTranscript{"A", "<completed>"};
const std::string authenticationRequired = "!Authentication is required for ChatGPT.";
const std::string incompleteAnswer = "!ChatGPT ended the response before reporting completion.";
const std::string unreachable = "!ChatGPT could not be reached. Check the connection and try again.";

struct Harness {
    ScriptedCredentials credentials;
    ScriptedResponsesClient client;
    ManualClock clock;
    ChatGPTSubscriptionAIModel model{chatGPT(), credentials, client, clock};

    explicit Harness(std::deque<Attempt> attempts = {}) { client.attempts = std::move(attempts); }

    std::vector<std::string> run(AIModelRequest request = summaryModelRequest())
    {
        return runTask(modelTranscript(model.stream(std::move(request), CancellationToken())));
    }
};

// Lets every queued step of the stream's coroutines run.
void settleStream()
{
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
    }
}

} // namespace

TEST(ChatGPTSubscriptionAIModel, PassesTextOnAndCompletesWithoutDetails)
{
    Harness harness({{{responsesDelta("Hel"), responsesDelta(""), ignoredResponsesStep, responsesDelta("lo \n"),
                       responsesCompleted},
                      {}}});
    EXPECT_EQ(harness.run(), (std::vector<std::string>{"Hel", "lo \n", "<completed>"}));
    EXPECT_EQ(harness.credentials.forceRefreshFlags, std::vector<bool>{false});
    EXPECT_EQ(harness.client.accessTokens, std::vector<std::string>{"access-1"});
    EXPECT_EQ(harness.client.accountIds, std::vector<std::string>{"account-7"});
}

TEST(ChatGPTSubscriptionAIModel, BuildsTheRequestFromTheValidatedPrompt)
{
    Harness harness({answered, answered});
    harness.run(summaryModelRequest(std::nullopt));
    AIModelRequest withImage = summaryModelRequest();
    withImage.messages.back().content.push_back(AIContentPart{AIImageContent{"data:image/png;base64,AAAA"}});
    harness.run(withImage);

    ASSERT_EQ(harness.client.requests.size(), 2u);
    EXPECT_EQ(harness.client.requests[0], ChatGPTResponsesRequest("gpt-5.4", "", "Source text"));
    EXPECT_EQ(harness.client.requests[1],
              ChatGPTResponsesRequest("gpt-5.4", "Summarize.", "Source text", "data:image/png;base64,AAAA"));
}

TEST(ChatGPTSubscriptionAIModel, EndsAnInvalidRequestBeforeAskingForACredential)
{
    struct Case {
        const char* name;
        AIModelDescriptor descriptor;
        AIModelRequest request;
        std::string expected;
    };
    AIModelRequest withImage = summaryModelRequest();
    withImage.messages.back().content.push_back(AIContentPart{AIImageContent{"data:image/png;base64,AAAA"}});
    const std::vector<Case> cases = {
        {"no user message", chatGPT(), AIModelRequest{},
         "!A single-turn request must contain optional system instructions followed by one user message."},
        {"image for a text-only model", chatGPT({AIModelCapabilities::textStreaming}), withImage,
         "!ChatGPT does not support image input."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScriptedCredentials credentials;
        ScriptedResponsesClient client;
        ManualClock clock;
        ChatGPTSubscriptionAIModel model(testCase.descriptor, credentials, client, clock);
        EXPECT_EQ(runTask(modelTranscript(model.stream(testCase.request, CancellationToken()))),
                  std::vector<std::string>{testCase.expected});
        EXPECT_TRUE(credentials.forceRefreshFlags.empty());
        EXPECT_TRUE(client.requests.empty());
    }
}

TEST(ChatGPTSubscriptionAIModel, RecoversFromOneRefusedTokenByForcingOneRefresh)
{
    Harness recovered({{{}, unauthorized()}, answered});
    EXPECT_EQ(recovered.run(), answeredTranscript);
    EXPECT_EQ(recovered.credentials.forceRefreshFlags, (std::vector<bool>{false, true}));
    EXPECT_EQ(recovered.client.accessTokens, (std::vector<std::string>{"access-1", "access-2"}));
    ASSERT_EQ(recovered.client.requests.size(), 2u);
    EXPECT_EQ(recovered.client.requests[0], recovered.client.requests[1]);

    Harness refusedAgain({{{}, unauthorized()}, {{}, unauthorized()}});
    EXPECT_EQ(refusedAgain.run(), std::vector<std::string>{authenticationRequired});
    EXPECT_EQ(refusedAgain.credentials.forceRefreshFlags, (std::vector<bool>{false, true}));
    EXPECT_EQ(refusedAgain.client.requests.size(), 2u);
}

TEST(ChatGPTSubscriptionAIModel, PassesTheCredentialProvidersOwnErrorOn)
{
    Harness firstFails;
    firstFails.credentials.cachedError = std::make_exception_ptr(SignInExpired());
    EXPECT_EQ(firstFails.run(), std::vector<std::string>{"!Sign in to ChatGPT again."});
    EXPECT_TRUE(firstFails.client.requests.empty());

    Harness refreshFails({{{}, unauthorized()}});
    refreshFails.credentials.refreshError = std::make_exception_ptr(SignInExpired());
    EXPECT_EQ(refreshFails.run(), std::vector<std::string>{"!Sign in to ChatGPT again."});
    EXPECT_EQ(refreshFails.credentials.forceRefreshFlags, (std::vector<bool>{false, true}));
    EXPECT_EQ(refreshFails.client.requests.size(), 1u);
}

TEST(ChatGPTSubscriptionAIModel, RetriesARateLimitWithoutAHintOrWithNoneLeftAtOnce)
{
    for (const auto hint : {std::optional<double>(), std::optional<double>(0), std::optional<double>(-1)}) {
        SCOPED_TRACE(hint ? std::to_string(*hint) : "no hint");
        Harness harness({{{}, rateLimited(hint)}, answered});
        // The clock never moves: a wait would never end.
        EXPECT_EQ(harness.run(), answeredTranscript);
        EXPECT_EQ(harness.client.accessTokens, (std::vector<std::string>{"access-1", "access-1"}));
        EXPECT_EQ(harness.credentials.forceRefreshFlags, std::vector<bool>{false});
    }
}

TEST(ChatGPTSubscriptionAIModel, WaitsOutAShortRateLimitOnTheClockBeforeTheOneRetry)
{
    for (const double hint : {1.5, 2.0}) {
        SCOPED_TRACE(hint);
        Harness harness({{{}, rateLimited(hint)}, answered});
        auto transcript = modelTranscript(harness.model.stream(summaryModelRequest(), CancellationToken()));
        settleStream();
        EXPECT_EQ(harness.clock.sleeperCount(), 1u);
        harness.clock.advance(secondsDuration(hint) - 1ms);
        settleStream();
        EXPECT_EQ(harness.client.requests.size(), 1u) << "no retry before the hint has passed";
        harness.clock.advance(1ms);
        EXPECT_EQ(runTask(std::move(transcript)), answeredTranscript);
        EXPECT_EQ(harness.client.requests.size(), 2u);
    }
}

TEST(ChatGPTSubscriptionAIModel, EndsWithTheRateLimitWhenNoRetryMayFollow)
{
    struct Case {
        const char* name;
        std::deque<Attempt> attempts;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"hint above two seconds", {{{}, rateLimited(3)}}, {"!ChatGPT is rate limited. Try again in 3 seconds."}},
        {"hint just above two seconds",
         {{{}, rateLimited(2.01)}},
         {"!ChatGPT is rate limited. Try again in 3 seconds."}},
        {"hint that is not a number",
         {{{}, rateLimited(std::nan(""))}},
         {"!ChatGPT is rate limited. Try again in 1 second."}},
        {"second rate limit",
         {{{}, rateLimited(std::nullopt)}, {{}, rateLimited(7)}},
         {"!ChatGPT is rate limited. Try again in 7 seconds."}},
        {"usage limit in capitals",
         {{{}, rateLimited(std::nullopt, R"({"error":{"message":"You reached your USAGE LIMIT."}})")}},
         {"!ChatGPT is rate limited. Try again after the limit resets."}},
        {"rate limit after text",
         {{{responsesDelta("A")}, rateLimited(0.5)}},
         {"A", "!ChatGPT is rate limited. Try again in 1 second."}},
        {"refused token after text",
         {{{responsesDelta("A")}, unauthorized()}},
         {"A", "!ChatGPT: ChatGPT returned HTTP status 401."}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Harness harness(testCase.attempts);
        EXPECT_EQ(harness.run(), testCase.expected);
        EXPECT_EQ(harness.client.requests.size(), testCase.attempts.size());
        EXPECT_EQ(harness.credentials.forceRefreshFlags, std::vector<bool>{false});
        EXPECT_EQ(harness.clock.sleeperCount(), 0u);
    }
}

TEST(ChatGPTSubscriptionAIModel, RecognisesAUsageLimitInTheLowerCasedBodyOfARateLimitOnly)
{
    struct Case {
        std::exception_ptr error;
        bool expected;
    };
    const std::vector<Case> cases = {
        {rateLimited(1, R"({"error":{"type":"usage_limit_reached"}})"), true},
        {rateLimited(1, R"({"error":{"code":"GoUsageLimit"}})"), true},
        {rateLimited(1, "The Usage Limit has been reached"), true},
        {rateLimited(1, "usage  limit"), false},
        {rateLimited(1, R"({"error":{"type":"rate_limit_exceeded"}})"), false},
        {std::make_exception_ptr(ChatGPTResponsesClientError::server(403, "usage_limit_reached")), false},
        {std::make_exception_ptr(SignInExpired()), false},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        EXPECT_EQ(ChatGPTSubscriptionAIModel::isUsageLimitReached(cases[index].error), cases[index].expected)
            << "case " << index;
    }
}

TEST(ChatGPTSubscriptionAIModel, TakesTheThirdAttemptsOutcomeAsFinal)
{
    struct Case {
        const char* name;
        std::deque<Attempt> attempts;
        std::vector<std::string> expected;
        std::vector<std::string> accessTokens;
    };
    const std::vector<Case> cases = {
        {"refused token, rate limit, answer",
         {{{}, unauthorized()}, {{}, rateLimited(0)}, answered},
         answeredTranscript,
         {"access-1", "access-2", "access-2"}},
        {"refused token, rate limit, refused token",
         {{{}, unauthorized()}, {{}, rateLimited(0)}, {{}, unauthorized()}},
         {authenticationRequired},
         {"access-1", "access-2", "access-2"}},
        {"rate limit, refused token, rate limit",
         {{{}, rateLimited(0)}, {{}, unauthorized()}, {{}, rateLimited(std::nullopt)}},
         {"!ChatGPT is rate limited. Try again after the limit resets."},
         {"access-1", "access-1", "access-2"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Harness harness(testCase.attempts);
        EXPECT_EQ(harness.run(), testCase.expected);
        EXPECT_EQ(harness.client.accessTokens, testCase.accessTokens);
        EXPECT_EQ(harness.credentials.forceRefreshFlags, (std::vector<bool>{false, true}));
    }
}

TEST(ChatGPTSubscriptionAIModel, MapsWhatEndsAnAttempt)
{
    struct Case {
        const char* name;
        Attempt attempt;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"failed event, then the client's own error",
         {{responsesDelta("A"), {ChatGPTResponsesEvent::Failed{"Model overloaded."}}},
          std::make_exception_ptr(ChatGPTResponsesClientError::server(0, "Model overloaded."))},
         {"A", "!ChatGPT: Model overloaded."}},
        {"end without completion", {{responsesDelta("A"), ignoredResponsesStep}, {}}, {"A", incompleteAnswer}},
        {"incomplete stream",
         {{}, std::make_exception_ptr(ChatGPTResponsesClientError::incompleteStream())},
         {incompleteAnswer}},
        {"server refusal",
         {{}, std::make_exception_ptr(ChatGPTResponsesClientError::server(500, "secret body"))},
         {"!ChatGPT: ChatGPT returned HTTP status 500."}},
        {"invalid response",
         {{}, std::make_exception_ptr(ChatGPTResponsesClientError::invalidResponse())},
         {"!ChatGPT: ChatGPT returned an invalid response."}},
        {"invalid UTF-8",
         {{}, std::make_exception_ptr(ChatGPTResponsesClientError::invalidUTF8())},
         {"!ChatGPT: ChatGPT returned invalid stream data."}},
        {"timeout", {{}, std::make_exception_ptr(HTTPTransportError::timedOut())}, {unreachable}},
        {"no connection",
         {{}, std::make_exception_ptr(HTTPTransportError::connectionFailed("Connection refused"))},
         {unreachable}},
        {"provider error", {{}, std::make_exception_ptr(AIProviderError::invalidRequest("Too long."))}, {"!Too long."}},
        {"described error", {{}, std::make_exception_ptr(JsonEncodingError("Bad text."))}, {"!ChatGPT: Bad text."}},
        {"anything else",
         {{}, std::make_exception_ptr(std::runtime_error("boom"))},
         {"!ChatGPT: The request could not be completed."}},
        {"cancelled transfer",
         {{responsesDelta("A")}, std::make_exception_ptr(CancellationError())},
         {"A", "<cancelled>"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Harness harness({testCase.attempt});
        EXPECT_EQ(harness.run(), testCase.expected);
        EXPECT_EQ(harness.client.requests.size(), 1u);
    }
}

TEST(ChatGPTSubscriptionAIModel, StoppingTheStreamDuringTheRateLimitWaitEndsItWithoutAnotherAttempt)
{
    Harness harness({{{}, rateLimited(1.5)}});
    auto stream = harness.model.stream(summaryModelRequest(), CancellationToken());
    settleStream();
    ASSERT_EQ(harness.clock.sleeperCount(), 1u);

    stream.cancel();
    EXPECT_THROW(runTask(stream.next()), CancellationError);
    settleStream();
    EXPECT_EQ(harness.clock.sleeperCount(), 0u);
    harness.clock.advance(2s);
    settleStream();
    EXPECT_EQ(harness.client.requests.size(), 1u);
}
