#pragma once

#include "ChatGPTAuthKit/ChatGPTAuthorizationRequest.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "Domain/ChatGPTConnectionState.h"
#include "Domain/ChatGPTLoginSource.h"
#include "Services/ChatGPTLoginAttempt.h"
#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"
#include "Support/Uuid.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class BrowserOpening;
struct ChatGPTCallbackError;
class ChatGPTTokenClient;
class LoopbackOAuthCallbackServer;

// The browser sign-in into the ChatGPT account: the loopback listener, the authorize page,
// the 300-second wait for the redirect, the code exchange and the keeping of the new
// sign-in. It owns the attempt; the AI configuration owns what is shown of it. Main thread only.
class ChatGPTSignIn {
public:
    // Where a sign-in reports. `connecting` runs once the attempt exists, before the
    // listener starts; `keepCredential` stores an exchanged sign-in (its failure fails the
    // sign-in); `finished` gets the outcome (connected or failed) with the attempt's source.
    struct Host {
        std::function<void()> connecting;
        std::function<QCoro::Task<>(ChatGPTOAuthCredential)> keepCredential;
        std::function<void(ChatGPTConnectionState, ChatGPTLoginSource)> finished;
    };

    // The token client, the browser and the clock must outlive the sign-in.
    ChatGPTSignIn(ChatGPTTokenClient& tokenClient, BrowserOpening& browser, Clock& clock, Host host);
    // Stops a sign-in in progress silently.
    ~ChatGPTSignIn();
    ChatGPTSignIn(const ChatGPTSignIn&) = delete;
    ChatGPTSignIn& operator=(const ChatGPTSignIn&) = delete;

    // Stops any sign-in in progress and begins another from `source`.
    void start(ChatGPTLoginSource source);
    // Stops the sign-in in progress, if any, without reporting it.
    void stop();
    // Where the sign-in in progress was started; none without one.
    std::optional<ChatGPTLoginSource> runningSource() const;

private:
    static QCoro::Task<> runTimeout(ChatGPTSignIn* signIn, LifetimeGuard::Watcher watcher, Uuid attemptID,
                                    Clock::Instant deadline, CancellationToken token);
    static QCoro::Task<> runExchange(ChatGPTSignIn* signIn, LifetimeGuard::Watcher watcher, Uuid attemptID,
                                     std::string code, ChatGPTAuthorizationRequest request, CancellationToken token);
    static std::string message(const ChatGPTCallbackError& error);

    void handleListenerReady(std::uint16_t port, Uuid attemptID);
    void handleCallback(const std::string& url, Uuid attemptID);
    void finish(Uuid attemptID, ChatGPTConnectionState state);
    bool isCurrentAttempt(Uuid attemptID) const;
    void stopListening();
    void stopTimeout();

    ChatGPTTokenClient& tokenClient_;
    BrowserOpening& browser_;
    Clock& clock_;
    Host host_;

    // The sign-in in progress, its loopback listener, and the cancellation of its
    // timeout and code-exchange tasks.
    std::optional<ChatGPTLoginAttempt> attempt_;
    std::unique_ptr<LoopbackOAuthCallbackServer> callbackServer_;
    std::optional<CancellationToken> timeoutCancellation_;
    std::optional<CancellationToken> exchangeCancellation_;

    // Lets the detached tasks and listener handlers see that the sign-in is gone.
    LifetimeGuard lifetime_;
};
