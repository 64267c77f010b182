/*
 * Checks how the configuration store hands out ChatGPT access tokens: when it renews a sign-in,
 * how callers share a renewal, and what remains after errors, sign-out or a keyring that refuses
 * writes. Scripted clients answer the refresh and model requests and record what they were sent,
 * while an in-memory keychain can fail or hold its operations. A test starts a request, runs the
 * Qt event loop until the request waits at a gate or a held operation, changes the situation, and
 * then lets it continue. Scripts, gates and failures have to be in place before the step that
 * meets them.
 */
#include "Services/AIConfigurationStore.h"
#include "UnusedBrowser.h"

#include "RunTask.h"
#include "SignInBrowser.h"

#include "ChatGPTAuthKit/ChatGPTModelsClient.h"
#include "ChatGPTAuthKit/ChatGPTModelsClientError.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "ChatGPTAuthKit/ChatGPTTokenClient.h"
#include "ChatGPTAuthKit/ChatGPTTokenClientError.h"
#include "Ports/BrowserOpening.h"
#include "Services/ChatGPTAccessCredentialError.h"
#include "Ports/KeychainError.h"
#include "Support/CancellationError.h"
#include "Support/Date.h"
#include "Support/Wakeup.h"
#include "fake/InMemoryKeychain.h"
#include "fake/ManualClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <optional>
#include <exception>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

// Carries the same address and plan as signIn, so comparing against it also shows that a renewal
// keeps the account details.
const auto connected =
    ChatGPTConnectionState{ChatGPTConnectionState::Connected{.email = "person@example.com", .planType = "plus"}};
const auto disconnected = ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}};
// The text of this failure reappears in the feedback message checked further down.
const KeychainError lockedKeyring = KeychainError::status(5, "The collection is locked");

// The expiry counts from the real current time, not from the manual clock, and a negative number
// makes a sign-in that has already expired.
ChatGPTOAuthCredential signIn(double secondsToExpiry)
{
    return ChatGPTOAuthCredential{.idToken = std::nullopt,
                                  .accessToken = "access-1",
                                  .refreshToken = "refresh-1",
                                  .expiresAt = Date::now().addingSeconds(secondsToExpiry),
                                  .accountId = "account-1",
                                  .email = "person@example.com",
                                  .planType = "plus"};
}

// Has no ID token, so the account details must be carried over from the old sign-in. The new
// refresh token differs from the old one, which shows which of them a later renewal uses. A
// lifetime of 3600 seconds is well outside the 300-second renewal window.
ChatGPTTokenRefreshResponse renewal(std::string accessToken)
{
    return ChatGPTTokenRefreshResponse{
        .idToken = std::nullopt, .accessToken = std::move(accessToken), .refreshToken = "refresh-2", .expiresIn = 3600};
}

// Answers each refresh with the next scripted answer (a response or an error), after
// `gate` opens when one is set. It ignores cancellation on purpose, so a late answer
// reaches the store.
class ScriptedRefreshClient final : public ChatGPTTokenClient {
public:
    using Answer = std::variant<ChatGPTTokenRefreshResponse, std::exception_ptr>;

    QCoro::Task<ChatGPTTokenResponse> exchange(std::string, std::string, std::string, CancellationToken) override
    {
        // ADD_FAILURE is used because FAIL contains a plain return, which a coroutine does not
        // allow; the empty response merely completes the task.
        ADD_FAILURE() << "unexpected code exchange";
        co_return ChatGPTTokenResponse{};
    }

    QCoro::Task<ChatGPTTokenRefreshResponse> refresh(std::string refreshToken, CancellationToken) override
    {
        // Recorded before the gate, so the list counts renewals that have started, including one
        // still waiting.
        refreshTokens.push_back(std::move(refreshToken));
        if (gate) {
            co_await gate->wait();
        }
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected refresh";
            throw ChatGPTTokenClientError::invalidResponse();
        }
        // The answer is copied and removed before it is used, so an error uses up its place in the
        // script just as a response does.
        const auto answer = answers.front();
        answers.pop_front();
        if (const auto* error = std::get_if<std::exception_ptr>(&answer)) {
            std::rethrow_exception(*error);
        }
        co_return ChatGPTTokenRefreshResponse(std::get<ChatGPTTokenRefreshResponse>(answer));
    }

    std::deque<Answer> answers;
    // Null means that answers come without waiting.
    std::shared_ptr<Wakeup> gate;
    std::vector<std::string> refreshTokens;
};

// Scripts model lists in the same way, and also notes whether the request's own cancellation token
// had been cancelled.
class ScriptedModelsClient final : public ChatGPTModelsClient {
public:
    using Answer = std::variant<std::vector<ChatGPTModel>, std::exception_ptr>;

    QCoro::Task<std::vector<ChatGPTModel>> fetchModels(std::string accessToken, std::string,
                                                       CancellationToken cancellation) override
    {
        accessTokens.push_back(std::move(accessToken));
        if (cancelWhileFetching) {
            cancelWhileFetching->cancel();
        }
        // Read after the cancellation above, so true means that cancelling the caller's token
        // reached the token given to this request.
        requestCancelled.push_back(cancellation.isCancelled());
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected model fetch";
            throw ChatGPTModelsClientError::invalidPayload();
        }
        const auto answer = answers.front();
        answers.pop_front();
        if (const auto* error = std::get_if<std::exception_ptr>(&answer)) {
            std::rethrow_exception(*error);
        }
        co_return std::vector<ChatGPTModel>(std::get<std::vector<ChatGPTModel>>(answer));
    }

    std::deque<Answer> answers;
    std::vector<std::string> accessTokens;
    // Cancelled as a request arrives, as when the view that asked goes away meanwhile.
    std::optional<CancellationToken> cancelWhileFetching;
    std::vector<bool> requestCancelled;
};

// Keeps the scripted services alive around the store. The keychain outlives a single store, so a
// later open in the same test finds whatever an earlier one left there.
class ChatGPTAccessCredentialTest : public testing::Test {
protected:
    // The store goes first, while the services it was given still exist. The event-loop rounds
    // then let queued continuations run before the members are destroyed.
    ~ChatGPTAccessCredentialTest() override
    {
        store_.reset();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Passing no sign-in does not erase one that is already stored; it only skips the save.
    AIConfigurationStore& open(std::optional<ChatGPTOAuthCredential> stored)
    {
        if (stored) {
            // Saved before the store is built, so its first read finds the sign-in.
            runTask(keychain_.saveChatGPTOAuthCredential(*stored, AIProvider::openAI));
        }
        // The new store is built before the assignment destroys the previous one, so the two
        // overlap briefly when a test opens repeatedly.
        store_ = std::make_unique<AIConfigurationStore>(keychain_, tokenClient_, modelsClient_, browser_, clock_);
        return *store_;
    }

    // An expiring sign-in renewed while the keyring refuses writes; the caller got the
    // renewed token and the keyring stays locked.
    AIConfigurationStore& renewWhileTheKeyringIsLocked()
    {
        // The gate splits the renewal in two: the old sign-in is read while the keyring works, and
        // the new one is written after it has been locked.
        tokenClient_.gate = Wakeup::make();
        tokenClient_.answers = {renewal("access-2")};
        auto& store = open(signIn(10));
        auto pending = store.validChatGPTAccessCredential(false);
        // Lets the request read the sign-in and reach the gate; locking the keyring earlier could
        // make that read fail instead of the write.
        QCoreApplication::processEvents();
        keychain_.failure = lockedKeyring;
        tokenClient_.gate->resume();
        EXPECT_EQ(runTask(std::move(pending)).accessToken, "access-2");
        return store;
    }

    // Asks the keychain directly, so it shows what was persisted and not what the store holds in
    // memory.
    std::optional<ChatGPTOAuthCredential> storedSignIn()
    {
        return runTask(keychain_.chatGPTOAuthCredential(AIProvider::openAI));
    }

    InMemoryKeychain keychain_;
    ScriptedRefreshClient tokenClient_;
    ScriptedModelsClient modelsClient_;
    UnusedBrowser browser_;
    ManualClock clock_;
    std::unique_ptr<AIConfigurationStore> store_;
};

std::string accessToken(QCoro::Task<ChatGPTCredential>&& task)
{
    return runTask(std::move(task)).accessToken;
}

// With 301 seconds left the stored token is returned; with 299 it is renewed, as is one that has
// expired. Forcing renews even a token with a day left, 86,400 seconds.
TEST_F(ChatGPTAccessCredentialTest, RenewsFromThreeHundredSecondsBeforeExpiryOnOrWhenForced)
{
    struct Case {
        double secondsToExpiry;
        bool forceRefresh;
        std::string expectedToken;
    };
    for (const auto& [secondsToExpiry, forceRefresh, expectedToken] : {
             // One second above the limit, which leaves time for the call to run, as the expiry is
             // measured against the real clock.
             Case{301, false, "access-1"},
             Case{299, false, "access-2"},
             Case{-10, false, "access-2"},
             Case{86'400, true, "access-2"},
         }) {
        SCOPED_TRACE(testing::Message() << secondsToExpiry << "s, forced " << forceRefresh);
        runTask(keychain_.deleteCredential("openAI.chatgptOAuth"));
        tokenClient_.refreshTokens.clear();
        // The 301-second row leaves this answer unused; the next row replaces the script.
        tokenClient_.answers = {renewal("access-2")};
        auto& store = open(signIn(secondsToExpiry));

        const auto credential = runTask(store.validChatGPTAccessCredential(forceRefresh));

        // The account identifier survives although the renewal does not repeat it.
        EXPECT_EQ(credential, (ChatGPTCredential{.accessToken = expectedToken, .accountId = "account-1"}));
        const bool renewed = expectedToken == "access-2";
        EXPECT_EQ(tokenClient_.refreshTokens.size(), renewed ? 1U : 0U);
        EXPECT_EQ(storedSignIn()->accessToken, expectedToken);
        EXPECT_EQ(storedSignIn()->refreshToken, renewed ? "refresh-2" : "refresh-1");
        EXPECT_EQ(store.openAIChatGPTConnection(), connected);
    }
}

// No refresh is scripted, so an attempt to renew without a sign-in would be reported as a failure
// too.
TEST_F(ChatGPTAccessCredentialTest, WithoutASignInAsksToConnect)
{
    auto& store = open(std::nullopt);
    try {
        runTask(store.validChatGPTAccessCredential(false));
        FAIL() << "no error";
    } catch (const ChatGPTAccessCredentialError& error) {
        EXPECT_EQ(error.description(), "Connect ChatGPT in AI Settings before summarizing.");
    }
}

TEST_F(ChatGPTAccessCredentialTest, CallersAskingMeanwhileShareOneRenewal)
{
    tokenClient_.gate = Wakeup::make();
    tokenClient_.answers = {renewal("access-2")};
    auto& store = open(signIn(10));

    auto first = store.validChatGPTAccessCredential(false);
    // Lets the first request start its renewal and stop at the gate, so the next two calls arrive
    // while it is under way.
    QCoreApplication::processEvents();
    auto second = store.validChatGPTAccessCredential(false);
    // A forced call also joins the running renewal; it does not queue another.
    auto forced = store.validChatGPTAccessCredential(true);
    tokenClient_.gate->resume();

    EXPECT_EQ(accessToken(std::move(first)), "access-2");
    EXPECT_EQ(accessToken(std::move(second)), "access-2");
    EXPECT_EQ(accessToken(std::move(forced)), "access-2");
    EXPECT_EQ(tokenClient_.refreshTokens, std::vector<std::string>{"refresh-1"});

    // The renewal is over: the next forced call renews again, with the new refresh token.
    tokenClient_.gate.reset();
    tokenClient_.answers = {renewal("access-3")};
    EXPECT_EQ(accessToken(store.validChatGPTAccessCredential(true)), "access-3");
    EXPECT_EQ(tokenClient_.refreshTokens, (std::vector<std::string>{"refresh-1", "refresh-2"}));
}

// A 401, an expired refresh token or an answer for a different account means that the sign-in can
// never work again, so it is deleted. A 500 or an unreadable answer may be temporary and must
// leave the refresh token in place for another attempt.
TEST_F(ChatGPTAccessCredentialTest, ARenewalRefusedForGoodSignsOutOtherFailuresKeepTheSignIn)
{
    // An ID token naming account-9, whereas the stored sign-in belongs to account-1.
    const nlohmann::json otherAccount = {
        {std::string(ChatGPTOAuthEndpoints::authClaimName), {{"chatgpt_account_id", "account-9"}}}};
    struct Case {
        std::string name;
        ScriptedRefreshClient::Answer answer;
        bool permanent;
    };
    const std::vector<Case> cases{
        {"401", std::make_exception_ptr(ChatGPTTokenClientError::server(401, "{}")), true},
        {"expired refresh token",
         std::make_exception_ptr(ChatGPTTokenClientError::server(400, R"({"error":"refresh_token_expired"})")), true},
        {"another account",
         ChatGPTTokenRefreshResponse{.idToken = unsignedJwt(otherAccount), .accessToken = "access-2"}, true},
        {"500", std::make_exception_ptr(ChatGPTTokenClientError::server(500, "{}")), false},
        {"unreadable answer", std::make_exception_ptr(ChatGPTTokenClientError::invalidResponse()), false},
    };
    for (const auto& [name, answer, permanent] : cases) {
        SCOPED_TRACE(name);
        tokenClient_.answers = {answer};
        // Saves the sign-in afresh, which restores it after a row that deleted it.
        auto& store = open(signIn(10));

        try {
            runTask(store.validChatGPTAccessCredential(false));
            ADD_FAILURE() << "no error";
        } catch (const ChatGPTAccessCredentialError& error) {
            EXPECT_TRUE(permanent) << error.description();
            EXPECT_EQ(error.description(), "Connect ChatGPT in AI Settings before summarizing.");
        } catch (const DescribedError& error) {
            EXPECT_FALSE(permanent) << error.description();
        }

        if (permanent) {
            EXPECT_FALSE(storedSignIn());
            EXPECT_EQ(store.openAIChatGPTConnection(), disconnected);
        } else {
            EXPECT_EQ(storedSignIn()->refreshToken, "refresh-1");
            EXPECT_EQ(store.openAIChatGPTConnection(), connected);
        }
    }
}

// The scripted client ignores cancellation, so its answer still arrives after the sign-out. The
// store itself has to discard it, or the user would be signed in again.
TEST_F(ChatGPTAccessCredentialTest, DisconnectingDuringARenewalDropsItsLateAnswer)
{
    tokenClient_.gate = Wakeup::make();
    tokenClient_.answers = {renewal("access-2")};
    auto& store = open(signIn(10));

    auto pending = store.validChatGPTAccessCredential(false);
    QCoreApplication::processEvents();
    runTask(store.disconnectChatGPT());
    tokenClient_.gate->resume();

    // The waiting caller is told that its request was cancelled, while a new request, checked
    // last, is asked to connect.
    EXPECT_THROW(runTask(std::move(pending)), CancellationError);
    EXPECT_FALSE(storedSignIn());
    EXPECT_EQ(store.openAIChatGPTConnection(), disconnected);
    EXPECT_THROW(runTask(store.validChatGPTAccessCredential(false)), ChatGPTAccessCredentialError);
}

// Covers the later moment when the renewal has been answered and its write is pending in the
// keychain. Completing that write must not publish a connected state or leave the sign-in behind.
TEST_F(ChatGPTAccessCredentialTest, SigningOutWhileTheRenewalIsStoredEndsItWithoutShowingConnected)
{
    tokenClient_.answers = {renewal("access-2")};
    auto& store = open(signIn(10));
    // Finishes the store's initial read first, so the operations held from here on belong to the
    // request.
    runTask(store.storedCredentialsRead());
    // Runs several event-loop rounds, because one continuation may queue the next.
    const auto settle = [] {
        for (int round = 0; round < 6; ++round) {
            QCoreApplication::processEvents();
        }
    };
    keychain_.holdsOperations = true;
    auto pending = store.validChatGPTAccessCredential(false);
    // Releases the read of the old sign-in. The refresh has no gate, so the request runs on to its
    // write, which is then held.
    keychain_.releaseNext();
    settle();
    ASSERT_EQ(keychain_.heldCount(), 1U) << "the renewed sign-in is being written";

    std::vector<ChatGPTConnectionState> shown;
    const auto watching = store.openAIChatGPTConnection.observe(
        [&shown](const ChatGPTConnectionState& state) { shown.push_back(state); });
    // Leaves just the states published after the sign-out begins.
    shown.clear();
    auto signOut = store.disconnectChatGPT();
    keychain_.holdsOperations = false;
    // Lets the renewal's write finish first; the second release is for the keychain work that the
    // sign-out queued behind it.
    keychain_.releaseNext();
    settle();
    keychain_.releaseNext();
    settle();

    EXPECT_THROW(runTask(std::move(pending)), CancellationError) << "the request does not go on";
    runTask(std::move(signOut));
    // Comparing the whole list shows that there was a single change, straight to disconnected.
    EXPECT_EQ(shown, std::vector<ChatGPTConnectionState>{disconnected}) << "never connected meanwhile";
    EXPECT_FALSE(storedSignIn());
}

// A failed save is reported but does not fail the request: the old refresh token has been spent,
// so dropping the new sign-in would leave nothing to renew with.
TEST_F(ChatGPTAccessCredentialTest, ARenewalTheKeyringRefusesToStoreStaysInUseAndIsSavedLater)
{
    auto& store = renewWhileTheKeyringIsLocked();
    EXPECT_EQ(store.openAIChatGPTConnection(), connected);
    // An assertion, because the next checks dereference the feedback.
    ASSERT_TRUE(store.feedback());
    EXPECT_TRUE(store.feedback()->isError);
    EXPECT_EQ(store.feedback()->message,
              "The renewed ChatGPT sign-in could not be saved. Keyring error: The collection is locked");

    // Still locked: the renewed sign-in is handed out without another renewal.
    EXPECT_EQ(accessToken(store.validChatGPTAccessCredential(false)), "access-2");
    // The renewed token is valid for an hour, so there is no reason to renew again.
    EXPECT_EQ(tokenClient_.refreshTokens.size(), 1U);

    // Unlocked: the next request stores it.
    keychain_.failure.reset();
    EXPECT_EQ(accessToken(store.validChatGPTAccessCredential(false)), "access-2");
    EXPECT_EQ(storedSignIn()->accessToken, "access-2");
    EXPECT_EQ(storedSignIn()->refreshToken, "refresh-2");
}

// The renewed sign-in exists only in the store's memory here, and the keychain still has the old
// one. Disconnecting has to drop both, or the next request would be given a token.
TEST_F(ChatGPTAccessCredentialTest, DisconnectingForgetsARenewalTheKeyringRefused)
{
    auto& store = renewWhileTheKeyringIsLocked();

    keychain_.failure.reset();
    runTask(store.disconnectChatGPT());
    EXPECT_EQ(store.openAIChatGPTConnection(), disconnected);
    EXPECT_THROW(runTask(store.validChatGPTAccessCredential(false)), ChatGPTAccessCredentialError);
}

// Builds listed models whose display name equals their slug, so scripted and published lists can
// be compared directly.
std::vector<ChatGPTModel> models(std::vector<std::string> slugs)
{
    std::vector<ChatGPTModel> list;
    for (auto& slug : slugs) {
        list.push_back(ChatGPTModel{.slug = slug, .displayName = slug, .visibility = "list", .priority = 1});
    }
    return list;
}

// A 401 leads to one renewal and one more attempt with the new token; a second 401 ends it. A 500
// is not retried, and an empty list is not published.
TEST_F(ChatGPTAccessCredentialTest, RefreshingTheModelsPublishesANonEmptyList)
{
    const auto rejected = std::make_exception_ptr(ChatGPTModelsClientError::server(401, "{}"));
    struct Case {
        std::string name;
        std::vector<ScriptedModelsClient::Answer> answers;
        bool published;
        std::vector<std::string> accessTokens;
    };
    const std::vector<Case> cases{
        {"loaded", {models({"m1", "m2"})}, true, {"access-1"}},
        {"empty", {models({})}, false, {"access-1"}},
        {"refused once", {rejected, models({"m1", "m2"})}, true, {"access-1", "access-2"}},
        {"refused twice", {rejected, rejected}, false, {"access-1", "access-2"}},
        {"server error", {std::make_exception_ptr(ChatGPTModelsClientError::server(500, "{}"))}, false, {"access-1"}},
    };
    for (const auto& [name, answers, published, accessTokens] : cases) {
        SCOPED_TRACE(name);
        modelsClient_.answers.assign(answers.begin(), answers.end());
        modelsClient_.accessTokens.clear();
        tokenClient_.refreshTokens.clear();
        tokenClient_.answers = {renewal("access-2")};
        runTask(keychain_.deleteCredential("openAI.chatgptOAuth"));
        // An hour remains, so a renewal in these rows comes from the refused request and not from
        // the expiry.
        auto& store = open(signIn(3600));

        EXPECT_EQ(runTask(store.refreshChatGPTModels(CancellationToken())), published);

        // Without a usable result the store keeps offering the built-in list.
        EXPECT_EQ(store.chatGPTModels(), published ? models({"m1", "m2"}) : ChatGPTModel::fallbackModels());
        EXPECT_EQ(modelsClient_.accessTokens, accessTokens);
        // Each fetch after the first needs one renewal: two access tokens mean one refresh, and
        // one means none.
        EXPECT_EQ(tokenClient_.refreshTokens.size(), accessTokens.size() - 1);
    }
}

TEST_F(ChatGPTAccessCredentialTest, ACancelledModelRefreshStopsItsRequestAndPublishesNothing)
{
    const CancellationToken cancellation;
    // Copies of a token share their state, so cancelling this copy also cancels the token passed
    // to the refresh below.
    modelsClient_.cancelWhileFetching = cancellation;
    // The client still delivers a usable list, so the result of false comes from the cancellation
    // and not from a failed fetch.
    modelsClient_.answers = {models({"m1"})};
    auto& store = open(signIn(3600));

    EXPECT_FALSE(runTask(store.refreshChatGPTModels(cancellation)));
    EXPECT_EQ(modelsClient_.requestCancelled, std::vector<bool>{true});
    EXPECT_EQ(store.chatGPTModels(), ChatGPTModel::fallbackModels());
}

TEST_F(ChatGPTAccessCredentialTest, RefreshingTheModelsWithoutASignInLoadsNothing)
{
    auto& store = open(std::nullopt);
    // Returns false where asking for a credential would throw, and no model request is sent.
    EXPECT_FALSE(runTask(store.refreshChatGPTModels(CancellationToken())));
    EXPECT_TRUE(modelsClient_.accessTokens.empty());
}

} // namespace

// The keyring answers late (an unlock prompt) and then refuses the renewed sign-in: a
// caller whose read waited behind that write reads the old sign-in, whose refresh token
// the renewal has spent, and must not renew with it again.
TEST_F(ChatGPTAccessCredentialTest, ACallerWhoseReadWaitedDuringARenewalDoesNotSpendItsRefreshTokenAgain)
{
    tokenClient_.answers = {renewal("access-2")};
    auto& store = open(signIn(10));
    const auto settle = [] {
        for (int round = 0; round < 6; ++round) {
            QCoreApplication::processEvents();
        }
    };
    keychain_.holdsOperations = true;
    // Opening the store has already used the keychain, so later accesses are counted from here.
    const int accessesBefore = keychain_.accessCount();
    auto first = store.validChatGPTAccessCredential(false);
    keychain_.releaseNext();
    settle();
    // The two accesses are the read released above and the write now being held.
    ASSERT_EQ(keychain_.accessCount(), accessesBefore + 2) << "the renewed sign-in is being written";
    // Its read queues behind the held write, so it will be answered after that write has failed.
    auto second = store.validChatGPTAccessCredential(false);

    // Set while the write is held, so the write is what fails. It is lifted before the second
    // caller's read is released, and that read then returns the old sign-in with "refresh-1".
    keychain_.failure = lockedKeyring;
    keychain_.releaseNext();
    settle();
    keychain_.failure.reset();
    keychain_.holdsOperations = false;
    keychain_.releaseNext();
    settle();

    EXPECT_EQ(accessToken(std::move(first)), "access-2");
    // The second caller gets the renewed token that the store kept in memory, although its own
    // read returned the old sign-in.
    EXPECT_EQ(accessToken(std::move(second)), "access-2");
    EXPECT_EQ(tokenClient_.refreshTokens, std::vector<std::string>{"refresh-1"});
}
