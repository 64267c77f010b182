/*
 * Drives the ChatGPT sign-in of AIConfigurationStore from the button press to the stored
 * credential, with a real listener on a local port but a fake browser, token client, keychain and
 * clock. Starting a sign-in makes the store hand an authorize URL to the browser fake; a test
 * reads the port and state out of that URL, sends the redirect itself, and waits for the
 * connection state to settle. The fixture shares its fakes with the store, so a test can change an
 * answer, hold it back or move time while an attempt runs. Much of the store's work happens in
 * tasks on the Qt event loop, so events have to be processed before a later effect, or its
 * absence, can be checked.
 */
#include "RunTask.h"
#include "Services/AIConfigurationStore.h"
#include "UnusedModelsClient.h"

#include "SignInBrowser.h"

#include "ChatGPTAuthKit/ChatGPTModelsClient.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "ChatGPTAuthKit/ChatGPTTokenClient.h"
#include "ChatGPTAuthKit/ChatGPTTokenClientError.h"
#include "ChatGPTAuthKit/PKCEPair.h"
#include "Ports/BrowserOpening.h"
#include "Ports/KeychainError.h"
#include "Support/Wakeup.h"
#include "fake/InMemoryKeychain.h"
#include "fake/ManualClock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testing::StartsWith;

// The state as its case and text, for readable failures.
std::string describe(const ChatGPTConnectionState& state)
{
    return std::visit(
        [](const auto& value) -> std::string {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, ChatGPTConnectionState::Connected>) {
                return "connected(" + value.email.value_or("-") + ", " + value.planType.value_or("-") + ")";
            } else if constexpr (std::is_same_v<Case, ChatGPTConnectionState::Failed>) {
                return "failed(" + value.message + ")";
            } else if constexpr (std::is_same_v<Case, ChatGPTConnectionState::Disconnected>) {
                return "disconnected";
            } else {
                // Takes whatever alternative is left, so one added to the variant would also print
                // as "connecting" until it gets its own branch.
                return "connecting";
            }
        },
        state.value);
}

const auto connecting = ChatGPTConnectionState{ChatGPTConnectionState::Connecting{}};
const auto disconnectedState = ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}};

// Builds an expected state for comparison with ==, so the message has to match the store's text
// exactly.
ChatGPTConnectionState failed(std::string message)
{
    return ChatGPTConnectionState{ChatGPTConnectionState::Failed{std::move(message)}};
}

ChatGPTTokenResponse grantedTokens()
{
    const nlohmann::json identity = {{std::string(ChatGPTOAuthEndpoints::authClaimName),
                                      {{"chatgpt_account_id", "account-1"}, {"chatgpt_plan_type", "plus"}}},
                                     {"email", "person@example.com"}};
    // The `exp` of 4,000,000,000 seconds after the Unix epoch falls in the year 2096, so the
    // access token does not expire by the real date during a run.
    return ChatGPTTokenResponse{.idToken = unsignedJwt(identity),
                                .accessToken = unsignedJwt({{"exp", 4'000'000'000}}),
                                .refreshToken = "refresh-1",
                                .expiresIn = 3600};
}

class RecordingBrowser final : public BrowserOpening {
public:
    bool open(const std::string& url) override
    {
        // Recorded before the answer is given, so a refused open still leaves a URL from which a
        // test can read the port.
        urls.push_back(url);
        return accepts;
    }

    bool accepts = true;
    std::vector<std::string> urls;
};

// Answers each code exchange with `response` or `error`, after `gate` opens when one is
// set. It ignores cancellation on purpose, so a late answer reaches the store.
class ScriptedTokenClient final : public ChatGPTTokenClient {
public:
    struct Call {
        std::string code;
        std::string verifier;
        std::string redirectURI;
    };

    QCoro::Task<ChatGPTTokenResponse> exchange(std::string code, std::string verifier, std::string redirectURI,
                                               CancellationToken) override
    {
        // Recorded before the gate is awaited: a test can see that the exchange has begun while
        // its answer is still held back.
        calls.push_back({std::move(code), std::move(verifier), std::move(redirectURI)});
        if (gate) {
            co_await gate->wait();
        }
        // Looked at after the gate, so an error set while the exchange waits still takes effect.
        if (error) {
            std::rethrow_exception(error);
        }
        // A copy: QCoro moves from what co_return names.
        co_return ChatGPTTokenResponse(response);
    }
    QCoro::Task<ChatGPTTokenRefreshResponse> refresh(std::string, CancellationToken) override
    {
        // Reports a failure without returning, unlike FAIL(), whose plain `return` is not allowed
        // in a coroutine. The empty answer below merely lets the caller go on.
        ADD_FAILURE() << "unexpected refresh";
        co_return ChatGPTTokenRefreshResponse{};
    }

    ChatGPTTokenResponse response = grantedTokens();
    std::exception_ptr error;
    std::shared_ptr<Wakeup> gate;
    std::vector<Call> calls;
};

// What the browser was asked to open.
struct OpenedAuthorization {
    // Stays 0 when no URL arrived in time, because awaitBrowser then returns a default value.
    std::uint16_t port = 0;
    std::string redirectURI;
    std::string state;
    std::string challenge;
};

class ChatGPTSignInTest : public testing::Test {
protected:
    // The store is made in the constructor body, when the fakes declared below already exist.
    ChatGPTSignInTest() { store_ = makeStore(); }

    ~ChatGPTSignInTest() override
    {
        store_.reset();
        // Lets the store's cancelled tasks end while the clock still exists.
        QCoreApplication::processEvents();
        // The second pass reaches work that the first one may have queued.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<AIConfigurationStore> makeStore()
    {
        return std::make_unique<AIConfigurationStore>(keychain_, tokenClient_, modelsClient_, browser_, clock_);
    }

    AIConfigurationStore& store() { return *store_; }

    // Waits for the browser to be opened (once the listener is ready) and reads the
    // authorize URL it was given.
    OpenedAuthorization awaitBrowser(std::size_t count = 1)
    {
        // `count` is the total number of opens since the fixture was made, not those of the
        // current attempt; the URL of the open with that number is the one read.
        EXPECT_TRUE(waitUntil([&] { return browser_.urls.size() >= count; }));
        // EXPECT_TRUE does not stop the test, so this guard keeps the index below within the
        // vector.
        if (browser_.urls.size() < count) {
            return {};
        }
        const QUrlQuery query(QUrl(QString::fromStdString(browser_.urls[count - 1])));
        // The redirect URI is a URL packed into a query value. It has to be decoded before it can
        // be parsed for its port, for example 1457 when the first port is busy.
        const auto redirect = query.queryItemValue("redirect_uri", QUrl::FullyDecoded);
        return OpenedAuthorization{.port = static_cast<std::uint16_t>(QUrl(redirect).port()),
                                   .redirectURI = redirect.toStdString(),
                                   .state = query.queryItemValue("state", QUrl::FullyDecoded).toStdString(),
                                   .challenge = query.queryItemValue("code_challenge").toStdString()};
    }

    void awaitState(const ChatGPTConnectionState& expected)
    {
        // The result is dropped because the comparison below reports a timeout better, with the
        // state actually reached. If the expected state already holds, nothing is waited for.
        waitUntil([&] { return store().openAIChatGPTConnection() == expected; });
        EXPECT_EQ(store().openAIChatGPTConnection(), expected) << describe(store().openAIChatGPTConnection());
    }

    // A sign-in from `source` that runs to its end successfully.
    void signIn(ChatGPTLoginSource source)
    {
        store().startChatGPTLogin(source);
        // The size is read after the start, so this relies on the browser being opened later from
        // the event loop. Were it opened inside startChatGPTLogin, the wait would be for one open
        // too many.
        const auto opened = awaitBrowser(browser_.urls.size() + 1);
        sendRedirect(opened.port, "code=the-code&state=" + opened.state);
        awaitState(ChatGPTConnectionState{ChatGPTConnectionState::Connected{"person@example.com", "plus"}});
    }

    // Members are destroyed in reverse order, so the fakes must stay declared before `store_` to
    // outlive it.
    InMemoryKeychain keychain_;
    ScriptedTokenClient tokenClient_;
    UnusedModelsClient modelsClient_;
    RecordingBrowser browser_;
    ManualClock clock_;
    std::unique_ptr<AIConfigurationStore> store_;
};

TEST_F(ChatGPTSignInTest, ARedirectWithTheCodeStoresTheCredentialAndConnects)
{
    // Planted so that the check below can show that a start clears old feedback.
    store().feedback = CredentialFeedback{.message = "old", .isError = true};
    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    // Checked before any events are processed: the state has to change within the call itself,
    // which is also what lets a second press be ignored.
    EXPECT_EQ(store().openAIChatGPTConnection(), connecting);
    EXPECT_EQ(store().feedback(), std::nullopt);

    const auto opened = awaitBrowser();
    EXPECT_THAT(browser_.urls[0],
                StartsWith(ChatGPTOAuthEndpoints::authorizationURL().toString(QUrl::FullyEncoded).toStdString() + "?"));
    EXPECT_EQ(opened.redirectURI, ChatGPTOAuthEndpoints::redirectURI(opened.port));
    EXPECT_THAT(opened.state, testing::MatchesRegex("[0-9a-f]{64}"));

    // A second press while connecting starts nothing.
    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    // Gives a wrongly started second attempt the chance to open the browser before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(browser_.urls.size(), 1U);

    sendRedirect(opened.port, "code=the-code&state=" + opened.state);
    awaitState(ChatGPTConnectionState{ChatGPTConnectionState::Connected{"person@example.com", "plus"}});

    ASSERT_EQ(tokenClient_.calls.size(), 1U);
    EXPECT_EQ(tokenClient_.calls[0].code, "the-code");
    // The verifier is created inside the store, so the test hashes the one sent to the exchange
    // and compares it with the challenge in the authorize URL. The two must belong to the same
    // PKCE pair.
    EXPECT_EQ(PKCEPair::challengeForVerifier(tokenClient_.calls[0].verifier), opened.challenge);
    EXPECT_EQ(tokenClient_.calls[0].redirectURI, opened.redirectURI);

    const auto stored = runTask(keychain_.chatGPTOAuthCredential(AIProvider::openAI));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->refreshToken, "refresh-1");
    EXPECT_EQ(stored->accountId, "account-1");
    // Held by value, so its id can still be compared after the second sign-in has replaced the
    // store's success.
    const auto success = store().lastChatGPTLoginSuccess();
    ASSERT_TRUE(success.has_value());
    EXPECT_EQ(success->source, ChatGPTLoginSource::settings);
    EXPECT_EQ(success->email, "person@example.com");
    EXPECT_EQ(success->planType, "plus");
    EXPECT_TRUE(refusesConnections(opened.port));
    // No sleeper left on the clock means that the attempt's timeout ended together with the
    // sign-in.
    EXPECT_EQ(clock_.sleeperCount(), 0U);

    // A started sign-in is ignored while connected; a second one after disconnecting is
    // a new success of its own.
    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    QCoreApplication::processEvents();
    EXPECT_EQ(browser_.urls.size(), 1U);
    runTask(store().disconnectChatGPT());
    signIn(ChatGPTLoginSource::onboarding);
    ASSERT_TRUE(store().lastChatGPTLoginSuccess().has_value());
    EXPECT_NE(store().lastChatGPTLoginSuccess()->id, success->id);
    EXPECT_EQ(store().lastChatGPTLoginSuccess()->source, ChatGPTLoginSource::onboarding);
}

TEST_F(ChatGPTSignInTest, ARedirectWithoutAUsableCodeFailsWithItsMessage)
{
    // Each character is an "e" plus a combining accent: two code points, three bytes. The message
    // must keep 180 of the 300 characters, which is 360 code points or 540 bytes. A cut at 180
    // code points would leave just 90 characters and fail the comparison.
    std::string longDescription;
    for (int index = 0; index < 300; ++index) {
        longDescription += "e\xCC\x81"; // one character of two code points
    }
    std::string first180;
    for (int index = 0; index < 180; ++index) {
        first180 += "e\xCC\x81";
    }
    // The padding has to be trimmed before the cut; otherwise the two leading spaces would use up
    // two of the 180 places.
    const std::string encodedLong =
        QUrl::toPercentEncoding(QString::fromStdString("  " + longDescription + "\n")).toStdString();

    struct Case {
        std::string query; // "STATE" stands for the attempt's state
        std::string message;
    };
    // The cases fix an order of checks. A wrong or absent state wins even over an error, a
    // description is preferred to the error code, and blank values of both fall back to a general
    // message. A missing code and a repeated code are equally invalid.
    const std::vector<Case> cases = {
        {"code=c&state=other", "The ChatGPT security check failed. Start sign-in again."},
        {"code=c", "The ChatGPT security check failed. Start sign-in again."},
        {"error=access_denied&state=other", "The ChatGPT security check failed. Start sign-in again."},
        {"error=access_denied&state=STATE", "ChatGPT sign-in failed: access_denied"},
        {"error=server_error&error_description=" + encodedLong + "&state=STATE", "ChatGPT sign-in failed: " + first180},
        {"error=%20&error_description=%0A&state=STATE", "ChatGPT denied the sign-in request."},
        {"state=STATE", "ChatGPT returned an invalid sign-in response. Try again."},
        {"code=a&code=b&state=STATE", "ChatGPT returned an invalid sign-in response. Try again."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.query);
        store().startChatGPTLogin(ChatGPTLoginSource::onboarding);
        const auto opened = awaitBrowser(browser_.urls.size() + 1);
        auto query = testCase.query;
        // The search is case-sensitive, so it skips the parameter name `state`. Queries without
        // the placeholder are sent as written.
        if (const auto at = query.find("STATE"); at != std::string::npos) {
            query.replace(at, 5, opened.state);
        }
        sendRedirect(opened.port, query);
        // Neighbouring cases may expect the same message. The wait still can't match the previous
        // failure, since the start has already set the state to connecting.
        awaitState(failed(testCase.message));
        EXPECT_TRUE(refusesConnections(opened.port));
        QCoreApplication::processEvents();
        EXPECT_EQ(clock_.sleeperCount(), 0U);
    }
    EXPECT_TRUE(tokenClient_.calls.empty());
    EXPECT_TRUE(keychain_.items().empty());
    EXPECT_EQ(store().lastChatGPTLoginSuccess(), std::nullopt);
}

TEST_F(ChatGPTSignInTest, ARefusedExchangeOrKeyringWriteFailsWithTheErrorsDescription)
{
    const auto refused = ChatGPTTokenClientError::server(400, "{\"error\":\"invalid_grant\"}");
    const auto locked = KeychainError::status(5, "The collection is locked");

    tokenClient_.error = std::make_exception_ptr(refused);
    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    auto opened = awaitBrowser();
    sendRedirect(opened.port, "code=c&state=" + opened.state);
    awaitState(failed(refused.description()));
    EXPECT_TRUE(refusesConnections(opened.port));

    // With the exchange succeeding again, the second failure can come only from the keychain
    // write.
    tokenClient_.error = nullptr;
    keychain_.failure = locked;
    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    opened = awaitBrowser(2);
    sendRedirect(opened.port, "code=c&state=" + opened.state);
    awaitState(failed(locked.description()));
    EXPECT_TRUE(refusesConnections(opened.port));

    keychain_.failure.reset();
    EXPECT_TRUE(keychain_.items().empty());
    EXPECT_EQ(store().lastChatGPTLoginSuccess(), std::nullopt);
}

TEST_F(ChatGPTSignInTest, WithoutARedirectTheSignInTimesOutThreeHundredSecondsAfterTheListenerIsReady)
{
    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    // Time before the listener is ready does not count.
    clock_.advance(100s);
    const auto opened = awaitBrowser();
    // By now 399 seconds have passed since the start but 299 since the listener became ready, so
    // the attempt must still be pending. The next second completes the 300.
    clock_.advance(299s);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(store().openAIChatGPTConnection(), connecting);

    clock_.advance(1s);
    awaitState(failed("ChatGPT sign-in timed out. Try again."));
    EXPECT_TRUE(refusesConnections(opened.port));

    // A new sign-in replaces the failure.
    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    EXPECT_EQ(store().openAIChatGPTConnection(), connecting);
    awaitBrowser(2);
}

TEST_F(ChatGPTSignInTest, ABrowserThatCannotBeOpenedFailsTheSignIn)
{
    browser_.accepts = false;
    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    const auto opened = awaitBrowser();
    // Compared without awaitState: the failure has to be in place by the time the wait for the URL
    // returns.
    EXPECT_EQ(store().openAIChatGPTConnection(), failed("Could not open the browser for ChatGPT sign-in."));
    EXPECT_TRUE(refusesConnections(opened.port));
    QCoreApplication::processEvents();
    EXPECT_EQ(clock_.sleeperCount(), 0U);
}

TEST_F(ChatGPTSignInTest, TheListenerMovesToTheSecondPortAndFailsWhenBothAreBusy)
{
    QTcpServer first;
    // Occupies the first port for the whole test. If another process already has it, the test is
    // skipped.
    if (!first.listen(QHostAddress::LocalHost, 1455)) {
        GTEST_SKIP() << "port 1455 is taken on this machine";
    }
    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    const auto opened = awaitBrowser();
    EXPECT_EQ(opened.port, 1457);
    // Has to free port 1457 before it returns, because the test binds that port itself right
    // afterwards.
    store().cancelChatGPTLogin();

    QTcpServer second;
    ASSERT_TRUE(second.listen(QHostAddress::LocalHost, 1457));
    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    // Read straight after the start, with no events processed, so failing to bind either port must
    // be reported within the call.
    const auto& state = store().openAIChatGPTConnection().value;
    ASSERT_TRUE(std::holds_alternative<ChatGPTConnectionState::Failed>(state));
    EXPECT_THAT(std::get<ChatGPTConnectionState::Failed>(state).message,
                StartsWith("Could not start the local login listener: "));
    QCoreApplication::processEvents();
    // The single open belongs to the first attempt; the one without a listener must not reach the
    // browser.
    EXPECT_EQ(browser_.urls.size(), 1U);
}

TEST_F(ChatGPTSignInTest, CancellingStopsOnlyASignInOfTheGivenSource)
{
    store().cancelChatGPTLogin();
    EXPECT_EQ(store().openAIChatGPTConnection(), disconnectedState);

    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    const auto opened = awaitBrowser();
    store().feedback = CredentialFeedback{.message = "kept", .isError = false};

    store().cancelChatGPTLogin(ChatGPTLoginSource::onboarding);
    EXPECT_EQ(store().openAIChatGPTConnection(), connecting);
    EXPECT_FALSE(refusesConnections(opened.port));

    store().cancelChatGPTLogin(ChatGPTLoginSource::settings);
    EXPECT_EQ(store().openAIChatGPTConnection(), disconnectedState);
    // Unlike a start, a cancel leaves the feedback alone.
    EXPECT_EQ(store().feedback(), (CredentialFeedback{.message = "kept", .isError = false}));
    EXPECT_TRUE(refusesConnections(opened.port));
    QCoreApplication::processEvents();
    EXPECT_EQ(clock_.sleeperCount(), 0U);

    // The cancelled attempt's timeout never fires.
    clock_.advance(600s);
    QCoreApplication::processEvents();
    EXPECT_EQ(store().openAIChatGPTConnection(), disconnectedState);
}

TEST_F(ChatGPTSignInTest, CancellingOrDisconnectingDuringTheExchangeDropsItsLateAnswer)
{
    for (const bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "disconnect" : "cancel");
        // Both rounds share one fixture, so the gate is made anew and the calls are cleared;
        // otherwise the wait for one call would be met by the previous round's.
        tokenClient_.gate = Wakeup::make();
        tokenClient_.calls.clear();
        store().startChatGPTLogin(ChatGPTLoginSource::onboarding);
        const auto opened = awaitBrowser(browser_.urls.size() + 1);
        sendRedirect(opened.port, "code=c&state=" + opened.state);
        // Ensures the exchange is held at the gate, so that the cancel or disconnect below lands
        // in the middle of it.
        ASSERT_TRUE(waitUntil([&] { return tokenClient_.calls.size() == 1; }));
        EXPECT_EQ(store().openAIChatGPTConnection(), connecting);
        // The listener closes once the redirect has been taken, without waiting for the tokens.
        EXPECT_TRUE(refusesConnections(opened.port));

        if (disconnect) {
            runTask(store().disconnectChatGPT());
        } else {
            store().cancelChatGPTLogin(ChatGPTLoginSource::onboarding);
        }
        EXPECT_EQ(store().openAIChatGPTConnection(), disconnectedState);

        // The token client now returns valid tokens despite the cancellation, so it is up to the
        // store to discard them and write nothing to the keychain.
        tokenClient_.gate->resume();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(store().openAIChatGPTConnection(), disconnectedState);
        EXPECT_TRUE(keychain_.items().empty());
        EXPECT_EQ(store().lastChatGPTLoginSuccess(), std::nullopt);
    }
}

TEST_F(ChatGPTSignInTest, DisconnectingWhileWaitingForTheRedirectClosesTheListener)
{
    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    const auto opened = awaitBrowser();
    runTask(store().disconnectChatGPT());
    EXPECT_EQ(store().openAIChatGPTConnection(), disconnectedState);
    EXPECT_TRUE(refusesConnections(opened.port));
    // Twice the 300-second limit, so a timeout still pending would fire and turn the state into a
    // failure.
    clock_.advance(600s);
    QCoreApplication::processEvents();
    EXPECT_EQ(store().openAIChatGPTConnection(), disconnectedState);
}

TEST_F(ChatGPTSignInTest, DestroyingTheStoreClosesTheListenerAndEndsItsTasks)
{
    store().startChatGPTLogin(ChatGPTLoginSource::settings);
    const auto opened = awaitBrowser();
    // From here on store() must not be called, as it would dereference null. The reset in the
    // fixture's destructor then has nothing left to do.
    store_.reset();
    EXPECT_TRUE(refusesConnections(opened.port));
    clock_.advance(600s);
    QCoreApplication::processEvents();
    EXPECT_EQ(clock_.sleeperCount(), 0U);
}

} // namespace
