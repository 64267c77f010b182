/*
 * Runs one browser sign-in at a time as a chain of events: the listener becomes ready, the browser
 * opens the authorize page, the redirect comes back, and its code is exchanged for a credential
 * that the host stores. Each step carries the id of the attempt it belongs to and does nothing
 * once attempt_ holds another id or is empty. Outcomes go through finish(), which clears the
 * attempt before reporting, so an attempt is reported at most once; stop() clears it without a
 * report. The detached timeout and exchange tasks can outlive the object, so they check a watcher
 * before using it.
 */
#include "Services/ChatGPTSignIn.h"

#include "ChatGPTAuthKit/ChatGPTAuthorizationRequestBuilder.h"
#include "ChatGPTAuthKit/ChatGPTCallbackParser.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredentialBuilder.h"
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "ChatGPTAuthKit/ChatGPTTokenClient.h"
#include "ChatGPTAuthKit/OAuthStateToken.h"
#include "Ports/BrowserOpening.h"
#include "Services/LoopbackOAuthCallbackServer.h"
#include "Support/CancellationError.h"
#include "Support/Date.h"
#include "Support/DescribedError.h"
#include "Support/DetachedTask.h"
#include "Support/UnicodeText.h"

#include <QString>
#include <QUrl>

namespace {

// How long the sign-in waits for the browser's redirect once the listener is ready.
constexpr auto loginTimeout = std::chrono::seconds(300);
// The most of the identity provider's own error text that is shown.
constexpr std::size_t maximumServerMessageGraphemes = 180;

ChatGPTConnectionState failedState(std::string message)
{
    return ChatGPTConnectionState{ChatGPTConnectionState::Failed{.message = std::move(message)}};
}

} // namespace

ChatGPTSignIn::ChatGPTSignIn(ChatGPTTokenClient& tokenClient, BrowserOpening& browser, Clock& clock, Host host)
    : tokenClient_(tokenClient), browser_(browser), clock_(clock), host_(std::move(host))
{
}

ChatGPTSignIn::~ChatGPTSignIn()
{
    stop();
}

void ChatGPTSignIn::start(ChatGPTLoginSource source)
{
    stop();
    const auto attemptID = Uuid::random();
    // The verifier and state are generated anew for each attempt, so a redirect that belongs to an
    // earlier one does not carry the state this one expects.
    attempt_ = ChatGPTLoginAttempt{.id = attemptID,
                                   .source = source,
                                   .pkce = PKCEPair(PKCEPair::randomVerifier(32)),
                                   .state = OAuthStateToken::generate(32),
                                   .authorizationRequest = std::nullopt};
    host_.connecting();

    const auto watcher = lifetime_.watcher();
    // The handlers check the watcher before touching `this`, and pass the id on so that an event
    // from a replaced listener is dropped.
    callbackServer_ = std::make_unique<LoopbackOAuthCallbackServer>(
        [this, watcher, attemptID](std::uint16_t port) {
            if (watcher.isAlive()) {
                handleListenerReady(port, attemptID);
            }
        },
        [this, watcher, attemptID](const std::string& url) {
            if (watcher.isAlive()) {
                handleCallback(url, attemptID);
            }
        },
        [this, watcher, attemptID](const LoopbackOAuthCallbackServerError& error) {
            if (watcher.isAlive()) {
                finish(attemptID, failedState(error.description()));
            }
        },
        std::vector<std::uint16_t>(ChatGPTOAuthEndpoints::callbackPorts.begin(),
                                   ChatGPTOAuthEndpoints::callbackPorts.end()));
    try {
        callbackServer_->start();
    } catch (const DescribedError& error) {
        // A failure thrown by start() takes the same path as one the listener reports later
        // through its error handler.
        finish(attemptID, failedState(error.description()));
    }
}

// Cancels the exchange as well, unlike finish(), because here it may still be waiting for the
// network. Clearing attempt_ makes any event that still arrives stale, and the host hears nothing.
void ChatGPTSignIn::stop()
{
    stopListening();
    stopTimeout();
    if (exchangeCancellation_) {
        exchangeCancellation_->cancel();
        exchangeCancellation_.reset();
    }
    attempt_.reset();
}

std::optional<ChatGPTLoginSource> ChatGPTSignIn::runningSource() const
{
    return attempt_ ? std::optional(attempt_->source) : std::nullopt;
}

void ChatGPTSignIn::stopListening()
{
    if (callbackServer_) {
        callbackServer_->stop();
        callbackServer_.reset();
    }
}

void ChatGPTSignIn::stopTimeout()
{
    if (timeoutCancellation_) {
        timeoutCancellation_->cancel();
        timeoutCancellation_.reset();
    }
}

bool ChatGPTSignIn::isCurrentAttempt(Uuid attemptID) const
{
    return attempt_ && attempt_->id == attemptID;
}

void ChatGPTSignIn::handleListenerReady(std::uint16_t port, Uuid attemptID)
{
    if (!isCurrentAttempt(attemptID)) {
        return;
    }
    // The redirect URI contains the port, so the request cannot be built before the listener has
    // one.
    auto request = ChatGPTAuthorizationRequestBuilder::makeRequest(attempt_->pkce, attempt_->state,
                                                                   ChatGPTOAuthEndpoints::redirectURI(port));
    // handleCallback() ignores redirects until this is set, and later takes the state, verifier
    // and redirect URI from it.
    attempt_->authorizationRequest = request;

    stopTimeout();
    const CancellationToken timeoutToken;
    timeoutCancellation_ = timeoutToken;
    // The deadline is fixed here, not when the task first runs: a listener ready at 12:00:00 gives
    // up at 12:05:00. The lambda only calls a static coroutine that takes its arguments by value,
    // so they live in the coroutine's own frame and not in the lambda.
    startDetached([signIn = this, watcher = lifetime_.watcher(), attemptID, deadline = clock_.now() + loginTimeout,
                   timeoutToken] { return runTimeout(signIn, watcher, attemptID, deadline, timeoutToken); });

    // The attempt is complete and its timeout armed before the browser opens; if opening fails,
    // finish() takes both down again.
    if (!browser_.open(request.url.toString(QUrl::FullyEncoded).toStdString())) {
        finish(attemptID, failedState("Could not open the browser for ChatGPT sign-in."));
    }
}

QCoro::Task<> ChatGPTSignIn::runTimeout(ChatGPTSignIn* signIn, LifetimeGuard::Watcher watcher, Uuid attemptID,
                                        Clock::Instant deadline, CancellationToken token)
{
    if (!watcher.isAlive() || token.isCancelled()) {
        co_return;
    }
    try {
        co_await signIn->clock_.sleepUntil(deadline, token);
    } catch (...) {
        // A cancelled wait means the sign-in ended some other way.
        co_return;
    }
    // The object may have gone or the redirect may have arrived during the wait, so both checks
    // are repeated before `signIn` is used.
    if (!watcher.isAlive() || token.isCancelled()) {
        co_return;
    }
    signIn->finish(attemptID, failedState("ChatGPT sign-in timed out. Try again."));
}

void ChatGPTSignIn::handleCallback(const std::string& url, Uuid attemptID)
{
    if (!isCurrentAttempt(attemptID) || !attempt_->authorizationRequest) {
        return;
    }
    // One redirect per attempt: nothing the browser sends later can reach the sign-in.
    stopListening();
    // The 300 seconds cover only the wait for the redirect; the code exchange that follows is not
    // bound by them.
    stopTimeout();

    // A copy, because the exchange needs the request even if attempt_ is cleared while it runs.
    const auto request = *attempt_->authorizationRequest;
    const auto parsed = ChatGPTCallbackParser::parse(QUrl(QString::fromStdString(url)), request.state);
    if (!parsed) {
        finish(attemptID, failedState(message(parsed.error())));
        return;
    }

    if (exchangeCancellation_) {
        exchangeCancellation_->cancel();
    }
    const CancellationToken exchangeToken;
    exchangeCancellation_ = exchangeToken;
    startDetached([signIn = this, watcher = lifetime_.watcher(), attemptID, code = parsed->code, request,
                   exchangeToken] { return runExchange(signIn, watcher, attemptID, code, request, exchangeToken); });
}

QCoro::Task<> ChatGPTSignIn::runExchange(ChatGPTSignIn* signIn, LifetimeGuard::Watcher watcher, Uuid attemptID,
                                         std::string code, ChatGPTAuthorizationRequest request, CancellationToken token)
{
    std::string failure;
    try {
        if (!watcher.isAlive()) {
            co_return;
        }
        // Throws into the CancellationError branch below, so a sign-in stopped before the task got
        // going sends no request.
        token.throwIfCancelled();
        const auto response =
            co_await signIn->tokenClient_.exchange(std::move(code), request.verifier, request.redirectURI, token);
        if (!watcher.isAlive()) {
            co_return;
        }
        token.throwIfCancelled();
        // Checked before anything is stored, so an exchange that completes for a replaced attempt
        // does not overwrite the stored sign-in.
        if (!signIn->isCurrentAttempt(attemptID)) {
            co_return;
        }
        const auto credential = ChatGPTOAuthCredentialBuilder::exchanged(response, Date::now());
        // Stored before success is reported: if the host throws here, the sign-in ends as failed
        // and "connected" is never shown for it.
        co_await signIn->host_.keepCredential(credential);
        if (!watcher.isAlive()) {
            co_return;
        }
        token.throwIfCancelled();
        signIn->finish(attemptID, ChatGPTConnectionState{ChatGPTConnectionState::Connected{
                                      .email = credential.email, .planType = credential.planType}});
        co_return;
    } catch (const CancellationError&) {
        // Ends without a report, since stop(), which cancels this token, also clears the attempt
        // itself.
        co_return;
    } catch (const DescribedError& error) {
        failure = error.description();
    } catch (...) {
        // Nothing may escape a detached task, and the sign-in must not stay "connecting".
        failure = "ChatGPT sign-in failed. Try again.";
    }
    if (watcher.isAlive()) {
        signIn->finish(attemptID, failedState(std::move(failure)));
    }
}

// The first outcome wins: if the timeout gets here before a failed exchange, it clears the attempt
// and the exchange's later call returns at the id check.
void ChatGPTSignIn::finish(Uuid attemptID, ChatGPTConnectionState state)
{
    if (!isCurrentAttempt(attemptID)) {
        return;
    }
    // Read before the reset below, because the report still needs it.
    const auto source = attempt_->source;
    stopListening();
    stopTimeout();
    attempt_.reset();
    // The exchange may be the caller; it has nothing left to do, so it is not cancelled.
    exchangeCancellation_.reset();
    // Called last, with all state cleared: runningSource() is already empty inside the handler,
    // and a start() made from there is not undone by this cleanup.
    host_.finished(std::move(state), source);
}

std::string ChatGPTSignIn::message(const ChatGPTCallbackError& error)
{
    if (const auto* server = std::get_if<ChatGPTCallbackError::ServerError>(&error.value)) {
        // Trimmed first, so a message of nothing but spaces or line breaks counts as empty and
        // gets the fixed text.
        const auto text = trimmingWhitespaceAndNewlines(server->message);
        if (text.empty()) {
            return "ChatGPT denied the sign-in request.";
        }
        // Cut by graphemes and not by bytes, so no visible character is split: a text of 200
        // graphemes keeps its first 180.
        return "ChatGPT sign-in failed: " + graphemePrefix(text, maximumServerMessageGraphemes);
    }
    if (std::holds_alternative<ChatGPTCallbackError::StateMismatch>(error.value)) {
        return "The ChatGPT security check failed. Start sign-in again.";
    }
    // Covers every remaining kind of callback error.
    return "ChatGPT returned an invalid sign-in response. Try again.";
}
