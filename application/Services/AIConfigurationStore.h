#pragma once

#include "AI/OrvaneConfigurationProviding.h"
#include "ChatGPTAuthKit/ChatGPTModel.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "ChatGPTSubscriptionModel/ChatGPTCredential.h"
#include "Domain/AIConnectionOption.h"
#include "Domain/AIProvider.h"
#include "Domain/ChatGPTConnectionState.h"
#include "Domain/ChatGPTLoginSuccess.h"
#include "Domain/ChatGPTLoginSource.h"
#include "Services/APIKeyDrafts.h"
#include "Services/ChatGPTCredentialRenewal.h"
#include "Services/ChatGPTModelList.h"
#include "Services/ChatGPTSignIn.h"
#include "Services/CredentialFeedback.h"
#include "Ports/KeychainCredentialStore.h"
#include "Services/OrvaneChatGPTCredentialProvider.h"
#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "Support/SharedResult.h"
#include "Support/Uuid.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class BrowserOpening;
class ChatGPTModelsClient;
class ChatGPTTokenClient;

// The state of the person's AI connections: the API keys being typed, the providers
// with a stored key, the outcome of the last key operation, the ChatGPT account
// connection, the last completed ChatGPT sign-in and the account's models. Created
// once at start-up and kept for the life of the process. Main thread only.
//
// It keeps the stored keys itself, and hands the drafts (`APIKeyDrafts`), the browser
// sign-in (`ChatGPTSignIn`), the renewal of the sign-in's credential
// (`ChatGPTCredentialRenewal`) and the account's models (`ChatGPTModelList`) to parts of
// their own, whose state it shows.
//
// Keyring failures never escape the key operations or construction: they become
// `feedback` with `isError` set, and a failed save or removal changes nothing else.
// Every keyring call is awaited, so other main-thread work runs while the keyring
// answers (or waits for the person to unlock it): the keyring runs the calls in the
// order asked, and what a read learns never overwrites a save or removal made while
// it waited.
class AIConfigurationStore : public OrvaneConfigurationProviding {
    // Before the fields that show their state.
    APIKeyDrafts drafts_;
    ChatGPTModelList models_;

public:
    // When the stored API keys and the ChatGPT sign-in credential are read from the keyring.
    enum class CredentialReading { atConstruction, onFirstNeed };

    // Starts reading the stored API keys and the ChatGPT sign-in credential (or, with
    // `onFirstNeed`, leaves that to readStoredCredentialsIfNeeded()); never fails.
    // The keyring, both clients, the browser and the clock must outlive the store.
    AIConfigurationStore(KeychainCredentialStore& keychain, ChatGPTTokenClient& tokenClient,
                         ChatGPTModelsClient& modelsClient, BrowserOpening& browser, Clock& clock,
                         CredentialReading reading = CredentialReading::atConstruction);

    // Starts reading the stored credentials unless a read has begun. The owner calls it
    // before anything looks at them.
    void readStoredCredentialsIfNeeded();
    // The same, and a read that has ended with failures (a locked or silent keyring) is
    // started again rather than taken as "no key" for the session. A read asks the person
    // at most once to unlock the keyring, however many credentials it reads.
    void readStoredCredentialsAgainIfFailed();
    // Whether a read of the stored credentials has ended (with or without failures).
    bool hasReadStoredCredentials() const;
    // Ends once the read under way (or the last one) has ended; starts one if none has.
    QCoro::Task<> storedCredentialsRead();
    // Stops a sign-in and a credential refresh in progress: the listener closes and the
    // store's tasks end silently.
    ~AIConfigurationStore();
    AIConfigurationStore(const AIConfigurationStore&) = delete;
    AIConfigurationStore& operator=(const AIConfigurationStore&) = delete;

    // Unsaved API-key text per provider, as typed in the key fields.
    Published<std::map<AIProvider, std::string>>& tokenDrafts;
    // Providers with a stored, non-blank API key. A key in a locked keyring counts.
    Published<std::set<AIProvider>> configuredTokenProviders;
    // Connections whose stored key or sign-in the keyring keeps locked (the person dismissed
    // the unlock prompt): configured, but unusable until the keyring is unlocked. A locked
    // ChatGPT sign-in shows as connected without its e-mail and plan.
    Published<std::set<AIConnectionOption>> lockedConnections;
    // Providers whose key is being written to the keyring (which may be asking the person).
    Published<std::set<AIProvider>> tokenSavesUnderWay;
    Published<std::optional<CredentialFeedback>> feedback;
    Published<ChatGPTConnectionState> openAIChatGPTConnection;
    // Published once per completed sign-in.
    Published<std::optional<ChatGPTLoginSuccess>> lastChatGPTLoginSuccess;
    // The models offered to the signed-in account; the built-in list until one is loaded.
    Published<std::vector<ChatGPTModel>>& chatGPTModels;

    // The provider's stored API key, trimmed. Throws KeychainError as the keyring
    // reports it, and AIProviderError::authenticationRequired (naming the provider's
    // display name) when no key or a blank one is stored.
    QCoro::Task<std::string> savedToken(AIProvider provider) const override;

    // A stored key or a non-blank draft; reads nothing from the keyring.
    bool hasUsableToken(AIProvider provider) const;

    // What a key field does on every edit: sets the provider's draft and clears
    // `feedback`.
    void setTokenDraft(AIProvider provider, std::string text);

    // Stores the provider's draft, trimmed, and reports the outcome in `feedback`.
    // A blank draft keeps an already stored key, is refused when `requiresValue` is
    // set, and otherwise removes the stored key. Returns whether the provider may be
    // treated as configured. The draft empties only if it is still the text saved.
    // Cancelling stops the write (false, nothing reported).
    QCoro::Task<bool> saveToken(AIProvider provider, bool requiresValue,
                                CancellationToken cancellation = CancellationToken());

    // Deletes the provider's stored key (an absent one is no error) and reports it.
    QCoro::Task<> removeToken(AIProvider provider, CancellationToken cancellation = CancellationToken());

    // Forgets every unsaved draft; stored keys and `feedback` stay.
    void discardTokenDrafts();

    // Whether the option can be used for a generation: ChatGPT when its account is
    // connected, the others when their provider has a stored key. Drafts never count.
    bool hasUsableConnection(AIConnectionOption option) const;

    // Begins a browser sign-in into the ChatGPT account unless one is running or the
    // account is connected: clears `feedback`, publishes `connecting`, opens the loopback
    // listener and, once it is ready, opens the authorize page in the browser. The
    // outcome arrives later in `openAIChatGPTConnection` (connected or failed) and, on
    // success, in `lastChatGPTLoginSuccess`. Without a redirect within 300 seconds of the
    // listener becoming ready the sign-in fails.
    void startChatGPTLogin(ChatGPTLoginSource source);

    // Stops the running sign-in and disconnects; with a source given, only a sign-in
    // started from that source. Does nothing unless a sign-in is running.
    void cancelChatGPTLogin(std::optional<ChatGPTLoginSource> source = std::nullopt);

    // Stops a sign-in and a credential refresh in flight, deletes the stored ChatGPT
    // sign-in and disconnects. A failed deletion reports the keyring error in `feedback`
    // and keeps the connection as it was; the model list and the last sign-in stay.
    QCoro::Task<> disconnectChatGPT();

    // The signed-in account's access token and account id. The stored sign-in is renewed
    // first when it expires within 300 seconds, or whenever `forceRefresh` is set; one
    // renewal runs at a time and every caller that asks meanwhile shares it. Throws
    // ChatGPTAccessCredentialError::notConnected without a sign-in, and after a renewal
    // the identity provider refused for good (the sign-in is then deleted and the
    // account disconnected); the keyring's and the token client's errors otherwise.
    //
    // A renewed sign-in the keyring refuses to store is kept in memory and handed out
    // instead of the stored one, the failure is shown in `feedback`, and each later call
    // tries the write again: the renewal has replaced the refresh token, so dropping it
    // would end the sign-in at the next renewal.
    //
    // A sign-in in a locked keyring asks the person to unlock it, unless `locked` says the
    // caller works in the background: then it throws KeychainError::locked at once.
    QCoro::Task<ChatGPTCredential> validChatGPTAccessCredential(
        bool forceRefresh,
        KeychainCredentialStore::LockedItem locked = KeychainCredentialStore::LockedItem::askToUnlock);

    // What the ChatGPT models stream with: validChatGPTAccessCredential() asking to unlock.
    OrvaneChatGPTCredentialProvider& chatGPTCredentialProvider() { return chatGPTCredentialProvider_; }

    // Loads the account's models and publishes them in `chatGPTModels` unless the list is
    // empty; a 401 renews the sign-in once and loads again. Returns whether a list was
    // published; never throws. Cancelling `cancellation` stops the request, and a cancelled
    // run publishes nothing. It never asks the person to unlock the keyring.
    QCoro::Task<bool> refreshChatGPTModels(CancellationToken cancellation);

private:
    QCoro::Task<> keepSignedInCredential(ChatGPTOAuthCredential credential);
    void finishChatGPTLogin(ChatGPTConnectionState state, ChatGPTLoginSource source);
    // keyringCall() with its failures shown in `feedback` while the store lives.
    QCoro::Task<bool> keyring(QCoro::Task<> call);

    using StoredCredentialsRead = SharedResult<bool>;
    static QCoro::Task<> runStoredCredentialsRead(AIConfigurationStore* store, LifetimeGuard::Watcher watcher,
                                                  std::shared_ptr<StoredCredentialsRead> result);
    void startStoredCredentialsRead();
    // The read under way or the last one; its value tells whether every item was read.
    std::shared_ptr<StoredCredentialsRead> storedCredentialsRead_;
    // Counts the successful saves and removals per provider, so that a read that waited
    // meanwhile leaves their outcome alone.
    std::map<AIProvider, std::uint64_t> tokenRevisions_;

    void publishConnected(const ChatGPTOAuthCredential& credential);

    void setLocked(AIConnectionOption option, bool locked);
    void setSaveUnderWay(AIProvider provider, bool underWay);
    void reportError(const std::string& message);
    void reportSuccess(std::string message);

    KeychainCredentialStore& keychain_;
    ChatGPTCredentialRenewal renewal_;
    ChatGPTSignIn signIn_;

    OrvaneChatGPTCredentialProvider chatGPTCredentialProvider_{*this};

    // Lets the store's detached tasks and listener handlers see that it is gone.
    LifetimeGuard lifetime_;
};
