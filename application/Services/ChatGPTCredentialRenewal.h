#pragma once

#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "ChatGPTSubscriptionModel/ChatGPTCredential.h"
#include "Ports/KeychainCredentialStore.h"
#include "Support/CancellationToken.h"
#include "Support/LifetimeGuard.h"
#include "Support/SharedResult.h"
#include "Support/Uuid.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ChatGPTTokenClient;

// The ChatGPT sign-in's access credential: read from the keyring, handed out while it is
// more than 300 seconds from expiry and renewed otherwise, one renewal at a time that every
// caller asking meanwhile shares. Main thread only.
class ChatGPTCredentialRenewal {
public:
    // Where the renewal reports. `connected` gets each renewed sign-in; `disconnected` runs
    // once a sign-in the identity provider refused for good has been deleted; `reportError`
    // gets the keyring's refusal to store a renewed sign-in.
    struct Host {
        std::function<void(const ChatGPTOAuthCredential&)> connected;
        std::function<void()> disconnected;
        std::function<void(const std::string&)> reportError;
    };

    // The keyring and the token client must outlive the renewal.
    ChatGPTCredentialRenewal(KeychainCredentialStore& keychain, ChatGPTTokenClient& tokenClient, Host host);
    // Stops a renewal under way.
    ~ChatGPTCredentialRenewal();
    ChatGPTCredentialRenewal(const ChatGPTCredentialRenewal&) = delete;
    ChatGPTCredentialRenewal& operator=(const ChatGPTCredentialRenewal&) = delete;

    // The signed-in account's access token and account id, renewed first when the stored
    // sign-in expires within 300 seconds or `forceRefresh` is set. Throws
    // ChatGPTAccessCredentialError::notConnected without a sign-in, and after a renewal the
    // identity provider refused for good (the sign-in is then deleted); the keyring's and
    // the token client's errors otherwise. A renewed sign-in the keyring refuses to store is
    // kept in memory and handed out instead of the stored one, and each later call tries the
    // write again: the renewal has replaced the refresh token.
    QCoro::Task<ChatGPTCredential> validCredential(bool forceRefresh, KeychainCredentialStore::LockedItem locked);

    // Counts the changes of the stored sign-in, so that a read that waited meanwhile leaves
    // their outcome alone.
    std::uint64_t revision() const { return revision_; }
    // The stored sign-in was replaced or deleted: a renewed one kept in memory is dropped.
    void storedSignInChanged();
    // Stops the renewal under way and drops a renewed sign-in kept in memory.
    void stop();

private:
    using Refresh = SharedResult<ChatGPTOAuthCredential>;
    static QCoro::Task<> runRefresh(ChatGPTCredentialRenewal* renewal, LifetimeGuard::Watcher watcher,
                                    ChatGPTOAuthCredential credential, std::shared_ptr<Refresh> result,
                                    CancellationToken token);
    QCoro::Task<std::optional<ChatGPTOAuthCredential>> current(KeychainCredentialStore::LockedItem locked);
    QCoro::Task<ChatGPTOAuthCredential> refresh(ChatGPTOAuthCredential credential);
    QCoro::Task<> keepRenewed(ChatGPTOAuthCredential credential);
    void clearRefresh(Uuid id);
    void cancelRefresh();

    KeychainCredentialStore& keychain_;
    ChatGPTTokenClient& tokenClient_;
    Host host_;

    std::uint64_t revision_ = 0;
    // The one refresh in flight: callers wait for its result, cancelling the token stops
    // it, and the id tells it apart from a refresh started later.
    std::shared_ptr<Refresh> refresh_;
    std::optional<CancellationToken> refreshCancellation_;
    std::optional<Uuid> refreshID_;
    // A renewed sign-in the keyring refused to store; preferred over the stored one.
    std::optional<ChatGPTOAuthCredential> unsaved_;
    // Cancelled when the renewal goes: stops its network calls.
    CancellationToken lifetimeCancellation_;
    LifetimeGuard lifetime_;
};
