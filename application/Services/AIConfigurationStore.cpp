#include "Services/AIConfigurationStore.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "ChatGPTAuthKit/ChatGPTAuthorizationRequestBuilder.h"
#include "ChatGPTAuthKit/ChatGPTModelsClient.h"
#include "ChatGPTAuthKit/ChatGPTModelsClientError.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredentialBuilderError.h"
#include "ChatGPTAuthKit/ChatGPTTokenClientError.h"
#include "ChatGPTAuthKit/ChatGPTCallbackParser.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredentialBuilder.h"
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "ChatGPTAuthKit/ChatGPTTokenClient.h"
#include "ChatGPTAuthKit/OAuthStateToken.h"
#include "Ports/BrowserOpening.h"
#include "Services/ChatGPTAccessCredentialError.h"
#include "Ports/KeychainCredentialStore.h"
#include "Ports/KeychainError.h"
#include "Services/LoopbackOAuthCallbackServer.h"
#include "Support/CancellationError.h"
#include "Support/Date.h"
#include "Support/DescribedError.h"
#include "Support/DetachedTask.h"
#include "Support/RawValue.h"
#include "Support/StartupTrace.h"
#include "Support/UnicodeText.h"

#include <QString>
#include <QUrl>

namespace {

// How long the sign-in waits for the browser's redirect once the listener is ready.
constexpr auto loginTimeout = std::chrono::seconds(300);
// A sign-in counts as expired from this long before its access token's expiry on.
constexpr double credentialExpiryMarginSeconds = 300;
// The most of the identity provider's own error text that is shown.
constexpr std::size_t maximumServerMessageGraphemes = 180;

ChatGPTConnectionState failedState(std::string message)
{
    return ChatGPTConnectionState{ChatGPTConnectionState::Failed{.message = std::move(message)}};
}

// The connection that uses the provider's API key.
AIConnectionOption keyConnection(AIProvider provider)
{
    return connectionOptionFor(provider, AIAuthMethod::apiKey);
}

} // namespace

AIConfigurationStore::AIConfigurationStore(KeychainCredentialStore& keychain, ChatGPTTokenClient& tokenClient,
                                           ChatGPTModelsClient& modelsClient, BrowserOpening& browser, Clock& clock,
                                           CredentialReading reading)
    : chatGPTModels(ChatGPTModel::fallbackModels())
    , keychain_(keychain)
    , tokenClient_(tokenClient)
    , modelsClient_(modelsClient)
    , browser_(browser)
    , clock_(clock)
{
    if (reading == CredentialReading::atConstruction) {
        startStoredCredentialsRead();
    }
}

void AIConfigurationStore::readStoredCredentialsIfNeeded()
{
    if (!storedCredentialsRead_) {
        startStoredCredentialsRead();
    }
}

void AIConfigurationStore::readStoredCredentialsAgainIfFailed()
{
    if (!storedCredentialsRead_) {
        startStoredCredentialsRead();
        return;
    }
    const bool* readEveryItem = storedCredentialsRead_->settledValue();
    if (readEveryItem && !*readEveryItem) {
        startStoredCredentialsRead();
    }
}

bool AIConfigurationStore::hasReadStoredCredentials() const
{
    return storedCredentialsRead_ && storedCredentialsRead_->isSettled();
}

QCoro::Task<> AIConfigurationStore::storedCredentialsRead()
{
    if (!storedCredentialsRead_) {
        startStoredCredentialsRead();
    }
    co_await StoredCredentialsRead::settlement(storedCredentialsRead_);
}

void AIConfigurationStore::startStoredCredentialsRead()
{
    storedCredentialsRead_ = StoredCredentialsRead::make();
    // Started at once, so the reads take their places in the keyring's line before any
    // save asked after this.
    QCoro::Task<> read = runStoredCredentialsRead(this, lifetime_.watcher(), storedCredentialsRead_);
}

AIConfigurationStore::~AIConfigurationStore()
{
    cancelLoginWork();
    cancelCredentialRefresh();
    lifetimeCancellation_.cancel();
}

QCoro::Task<> AIConfigurationStore::runStoredCredentialsRead(AIConfigurationStore* store,
                                                             LifetimeGuard::Watcher watcher,
                                                             std::shared_ptr<StoredCredentialsRead> result)
{
    // Settled whatever happens, so nothing waits for it forever (false: the store went).
    const StartupTrace::Step step("keyring");
    std::map<AIProvider, std::uint64_t> tokenRevisions;
    for (const auto provider : allCases<AIProvider>()) {
        tokenRevisions[provider] = store->tokenRevisions_[provider];
    }
    const auto chatGPTCredentialRevision = store->chatGPTCredentialRevision_;
    bool readEveryItem = true;
    // One prompt for every read below: each of them then reports an item that stays
    // locked instead of asking again.
    std::optional<std::string> unlockFailure;
    try {
        co_await store->keychain_.unlockCredentials();
    } catch (const DescribedError& error) {
        unlockFailure = error.description();
    }
    if (!watcher.isAlive()) {
        result->succeed(false);
        co_return;
    }
    // A keyring that failed or left the search unanswered would do the same to every read.
    if (unlockFailure) {
        store->reportError(*unlockFailure);
        result->succeed(false);
        co_return;
    }
    constexpr auto reportLocked = KeychainCredentialStore::LockedItem::reportLocked;
    std::map<AIProvider, bool> stored;
    std::set<AIProvider> locked;
    for (const auto provider : allCases<AIProvider>()) {
        // One unreadable item leaves the others loaded; the last failure is the one shown.
        try {
            const auto text = co_await store->keychain_.credential(std::string(rawValue(provider)), {}, reportLocked);
            if (!watcher.isAlive()) {
                result->succeed(false);
                co_return;
            }
            stored[provider] = text && !trimmingWhitespaceAndNewlines(*text).empty();
        } catch (const KeychainError& error) {
            if (!watcher.isAlive()) {
                result->succeed(false);
                co_return;
            }
            readEveryItem = false;
            if (error.isLocked()) {
                // A stored key the person has not unlocked: configured, not missing.
                stored[provider] = true;
                locked.insert(provider);
            } else {
                store->reportError(error.description());
            }
        } catch (const DescribedError& error) {
            if (!watcher.isAlive()) {
                result->succeed(false);
                co_return;
            }
            readEveryItem = false;
            store->reportError(error.description());
        }
    }
    auto configured = store->configuredTokenProviders();
    for (const auto& [provider, hasKey] : stored) {
        // A save or removal that ended while this read waited knows better.
        if (store->tokenRevisions_[provider] != tokenRevisions.at(provider)) {
            continue;
        }
        if (hasKey) {
            configured.insert(provider);
        } else {
            configured.erase(provider);
        }
        store->setLocked(keyConnection(provider), locked.contains(provider));
    }
    store->configuredTokenProviders = std::move(configured);

    // The expiry is not looked at here: an expired credential is renewed when an access
    // token is asked for.
    try {
        const auto credential = co_await store->keychain_.chatGPTOAuthCredential(AIProvider::openAI, {}, reportLocked);
        if (!watcher.isAlive()) {
            result->succeed(false);
            co_return;
        }
        if (store->chatGPTCredentialRevision_ == chatGPTCredentialRevision) {
            const auto& connection = store->openAIChatGPTConnection().value;
            // A sign-in found locked before shows as connected until this read knows more.
            const bool wasLocked = store->lockedConnections().contains(AIConnectionOption::chatGPT);
            const bool disconnected = std::holds_alternative<ChatGPTConnectionState::Disconnected>(connection);
            const bool shownLocked = wasLocked && std::holds_alternative<ChatGPTConnectionState::Connected>(connection);
            store->setLocked(AIConnectionOption::chatGPT, false);
            if (credential && (disconnected || shownLocked)) {
                store->publishConnected(*credential);
            } else if (!credential && shownLocked) {
                store->openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}};
            }
        }
    } catch (const KeychainError& error) {
        if (!watcher.isAlive()) {
            result->succeed(false);
            co_return;
        }
        readEveryItem = false;
        if (!error.isLocked()) {
            store->reportError(error.description());
        } else if (store->chatGPTCredentialRevision_ == chatGPTCredentialRevision
                   && std::holds_alternative<ChatGPTConnectionState::Disconnected>(
                       store->openAIChatGPTConnection().value)) {
            store->setLocked(AIConnectionOption::chatGPT, true);
            store->openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Connected{}};
        }
    } catch (const DescribedError& error) {
        if (!watcher.isAlive()) {
            result->succeed(false);
            co_return;
        }
        readEveryItem = false;
        store->reportError(error.description());
    }
    result->succeed(readEveryItem);
}

namespace {

// `items` with `item` among them when `member`, without it otherwise.
template <typename Set>
Set withMembership(Set items, const typename Set::value_type& item, bool member)
{
    if (member) {
        items.insert(item);
    } else {
        items.erase(item);
    }
    return items;
}

} // namespace

void AIConfigurationStore::setLocked(AIConnectionOption option, bool locked)
{
    if (lockedConnections().contains(option) == locked) {
        return;
    }
    lockedConnections = withMembership(lockedConnections(), option, locked);
}

void AIConfigurationStore::setSaveUnderWay(AIProvider provider, bool underWay)
{
    tokenSavesUnderWay = withMembership(tokenSavesUnderWay(), provider, underWay);
}

bool AIConfigurationStore::hasUsableToken(AIProvider provider) const
{
    if (configuredTokenProviders().contains(provider)) {
        return true;
    }
    const auto draft = tokenDrafts().find(provider);
    return draft != tokenDrafts().end() && !trimmingWhitespaceAndNewlines(draft->second).empty();
}

void AIConfigurationStore::setTokenDraft(AIProvider provider, std::string text)
{
    setDraft(provider, std::move(text));
    feedback = std::nullopt;
}

QCoro::Task<bool> AIConfigurationStore::saveToken(AIProvider provider, bool requiresValue,
                                                  CancellationToken cancellation)
{
    const auto found = tokenDrafts().find(provider);
    const auto typed = found == tokenDrafts().end() ? std::string() : found->second;
    const auto draft = trimmingWhitespaceAndNewlines(typed);
    const auto name = std::string(displayName(provider));
    const bool configured = configuredTokenProviders().contains(provider);

    if (draft.empty() && configured) {
        reportSuccess(name + " is already configured.");
        co_return true;
    }
    if (draft.empty() && requiresValue) {
        reportError("Enter the " + name + " API key to continue.");
        co_return false;
    }

    // A blank draft deletes the stored item.
    const auto watcher = lifetime_.watcher();
    setSaveUnderWay(provider, true);
    try {
        co_await keychain_.saveCredential(draft, std::string(rawValue(provider)), cancellation);
    } catch (const CancellationError&) {
        if (watcher.isAlive()) {
            setSaveUnderWay(provider, false);
        }
        co_return false;
    } catch (const DescribedError& error) {
        if (watcher.isAlive()) {
            setSaveUnderWay(provider, false);
            reportError(error.description());
        }
        co_return false;
    }
    if (!watcher.isAlive()) {
        co_return false;
    }
    setSaveUnderWay(provider, false);
    ++tokenRevisions_[provider];
    setLocked(keyConnection(provider), false);
    // Text typed while the keyring answered is a new draft, and stays.
    clearDraftIfUnchanged(provider, typed);
    auto providers = configuredTokenProviders();
    if (draft.empty()) {
        providers.erase(provider);
        configuredTokenProviders = std::move(providers);
        reportSuccess("Token removed from the keyring.");
    } else {
        providers.insert(provider);
        configuredTokenProviders = std::move(providers);
        reportSuccess(name + " token saved in the keyring.");
    }
    co_return true;
}

QCoro::Task<> AIConfigurationStore::removeToken(AIProvider provider, CancellationToken cancellation)
{
    const auto found = tokenDrafts().find(provider);
    const auto typed = found == tokenDrafts().end() ? std::string() : found->second;
    const auto watcher = lifetime_.watcher();
    try {
        co_await keychain_.deleteCredential(std::string(rawValue(provider)), cancellation);
    } catch (const CancellationError&) {
        co_return;
    } catch (const DescribedError& error) {
        if (watcher.isAlive()) {
            reportError(error.description());
        }
        co_return;
    }
    if (!watcher.isAlive()) {
        co_return;
    }
    ++tokenRevisions_[provider];
    setLocked(keyConnection(provider), false);
    clearDraftIfUnchanged(provider, typed);
    auto providers = configuredTokenProviders();
    providers.erase(provider);
    configuredTokenProviders = std::move(providers);
    reportSuccess(std::string(displayName(provider)) + " token removed from the keyring.");
}

void AIConfigurationStore::clearDraftIfUnchanged(AIProvider provider, const std::string& typed)
{
    const auto found = tokenDrafts().find(provider);
    const auto current = found == tokenDrafts().end() ? std::string() : found->second;
    if (current == typed) {
        setDraft(provider, std::string());
    }
}

void AIConfigurationStore::discardTokenDrafts()
{
    tokenDrafts = std::map<AIProvider, std::string>{};
}

bool AIConfigurationStore::hasUsableConnection(AIConnectionOption option) const
{
    if (option == AIConnectionOption::chatGPT) {
        return std::holds_alternative<ChatGPTConnectionState::Connected>(openAIChatGPTConnection().value);
    }
    return configuredTokenProviders().contains(providerOf(option));
}

QCoro::Task<> AIConfigurationStore::disconnectChatGPT()
{
    cancelLoginWork();
    cancelCredentialRefresh();
    unsavedChatGPTCredential_.reset();
    const auto watcher = lifetime_.watcher();
    try {
        co_await keychain_.deleteCredential(KeychainCredentialStore::chatGPTOAuthAccount(AIProvider::openAI));
    } catch (const DescribedError& error) {
        if (watcher.isAlive()) {
            reportError(error.description());
        }
        co_return;
    }
    if (!watcher.isAlive()) {
        co_return;
    }
    ++chatGPTCredentialRevision_;
    setLocked(AIConnectionOption::chatGPT, false);
    feedback = std::nullopt;
    openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}};
}

void AIConfigurationStore::cancelCredentialRefresh()
{
    if (credentialRefreshCancellation_) {
        credentialRefreshCancellation_->cancel();
    }
    credentialRefresh_.reset();
    credentialRefreshCancellation_.reset();
    credentialRefreshID_.reset();
}

void AIConfigurationStore::clearCredentialRefresh(Uuid id)
{
    // A refresh that was cancelled and replaced never clears its successor.
    if (credentialRefreshID_ == id) {
        credentialRefresh_.reset();
        credentialRefreshCancellation_.reset();
        credentialRefreshID_.reset();
    }
}

QCoro::Task<ChatGPTCredential> AIConfigurationStore::validChatGPTAccessCredential(bool forceRefresh,
                                                                                 KeychainCredentialStore::LockedItem locked)
{
    const auto watcher = lifetime_.watcher();
    while (true) {
        // The read and the look for a refresh in flight act as one step: a refresh that
        // began or ended while the read waited has spent the refresh token just read, so
        // the caller joins that refresh, or reads what it stored.
        const auto revision = chatGPTCredentialRevision_;
        const bool wasRefreshing = credentialRefresh_ != nullptr;
        const auto stored = co_await currentChatGPTCredential(locked);
        if (!watcher.isAlive()) {
            throw CancellationError();
        }
        if (!stored) {
            throw ChatGPTAccessCredentialError::notConnected();
        }
        if (!forceRefresh && Date::now() < stored->expiresAt.addingSeconds(-credentialExpiryMarginSeconds)) {
            co_return ChatGPTCredential{.accessToken = stored->accessToken, .accountId = stored->accountId};
        }
        if (credentialRefresh_ == nullptr && (wasRefreshing || revision != chatGPTCredentialRevision_)) {
            continue;
        }
        const auto renewed = co_await refreshCredential(*stored);
        co_return ChatGPTCredential{.accessToken = renewed.accessToken, .accountId = renewed.accountId};
    }
}

QCoro::Task<std::optional<ChatGPTOAuthCredential>>
AIConfigurationStore::currentChatGPTCredential(KeychainCredentialStore::LockedItem locked)
{
    if (!unsavedChatGPTCredential_) {
        co_return co_await keychain_.chatGPTOAuthCredential(AIProvider::openAI, CancellationToken(), locked);
    }
    const auto unsaved = *unsavedChatGPTCredential_;
    co_await keepRenewedCredential(unsaved);
    co_return unsaved;
}

QCoro::Task<> AIConfigurationStore::keepRenewedCredential(ChatGPTOAuthCredential credential)
{
    const auto watcher = lifetime_.watcher();
    // Kept in memory until stored: a renewal has replaced the refresh token for good.
    unsavedChatGPTCredential_ = credential;
    try {
        co_await keychain_.saveChatGPTOAuthCredential(credential, AIProvider::openAI);
        if (watcher.isAlive() && unsavedChatGPTCredential_ == credential) {
            unsavedChatGPTCredential_.reset();
        }
    } catch (const DescribedError& error) {
        if (watcher.isAlive()) {
            reportError("The renewed ChatGPT sign-in could not be saved. " + error.description());
        }
    }
}

void AIConfigurationStore::publishConnected(const ChatGPTOAuthCredential& credential)
{
    openAIChatGPTConnection = ChatGPTConnectionState{
        ChatGPTConnectionState::Connected{.email = credential.email, .planType = credential.planType}};
}

QCoro::Task<ChatGPTOAuthCredential> AIConfigurationStore::refreshCredential(ChatGPTOAuthCredential credential)
{
    const auto watcher = lifetime_.watcher();
    if (credentialRefresh_) {
        // Joins the refresh in flight; its owner does the clean-up.
        auto renewed = co_await CredentialRefresh::value(credentialRefresh_);
        if (!watcher.isAlive()) {
            throw CancellationError();
        }
        publishConnected(renewed);
        co_return renewed;
    }

    const auto id = Uuid::random();
    const auto result = CredentialRefresh::make();
    const auto token = lifetimeCancellation_.makeChild();
    credentialRefresh_ = result;
    credentialRefreshCancellation_ = token;
    credentialRefreshID_ = id;
    startDetached([store = this, watcher, credential = std::move(credential), result, token] {
        return runCredentialRefresh(store, watcher, credential, result, token);
    });

    std::exception_ptr failure;
    try {
        auto renewed = co_await CredentialRefresh::value(result);
        if (!watcher.isAlive()) {
            throw CancellationError();
        }
        clearCredentialRefresh(id);
        publishConnected(renewed);
        co_return renewed;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!watcher.isAlive()) {
        throw CancellationError();
    }
    clearCredentialRefresh(id);

    bool permanent = false;
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (const ChatGPTTokenClientError& error) {
        permanent = error.isPermanentRefreshFailure();
    } catch (const ChatGPTOAuthCredentialBuilderError& error) {
        permanent = std::holds_alternative<ChatGPTOAuthCredentialBuilderError::AccountMismatch>(error.reason());
    } catch (...) {
    }
    if (!permanent) {
        std::rethrow_exception(failure);
    }
    unsavedChatGPTCredential_.reset();
    ++chatGPTCredentialRevision_;
    try {
        co_await keychain_.deleteCredential(KeychainCredentialStore::chatGPTOAuthAccount(AIProvider::openAI));
    } catch (const DescribedError&) {
        // The sign-in is unusable either way; what the keyring says changes nothing.
    }
    if (!watcher.isAlive()) {
        throw CancellationError();
    }
    openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}};
    throw ChatGPTAccessCredentialError::notConnected();
}

QCoro::Task<> AIConfigurationStore::runCredentialRefresh(AIConfigurationStore* store, LifetimeGuard::Watcher watcher,
                                                         ChatGPTOAuthCredential credential,
                                                         std::shared_ptr<CredentialRefresh> result,
                                                         CancellationToken token)
{
    try {
        token.throwIfCancelled();
        const auto response = co_await store->tokenClient_.refresh(credential.refreshToken, token);
        // The store cancels the token when it goes, so a live token means a live store.
        token.throwIfCancelled();
        if (!watcher.isAlive()) {
            throw CancellationError();
        }
        const auto renewed = ChatGPTOAuthCredentialBuilder::refreshed(credential, response, Date::now());
        ++store->chatGPTCredentialRevision_;
        co_await store->keepRenewedCredential(renewed);
        // Signing out while the keyring stored it ends the renewal here too.
        token.throwIfCancelled();
        result->succeed(renewed);
    } catch (...) {
        result->fail(std::current_exception());
    }
}

QCoro::Task<bool> AIConfigurationStore::refreshChatGPTModels(CancellationToken cancellation)
{
    const auto watcher = lifetime_.watcher();
    // The request stops when the caller cancels or the store goes.
    const CancellationToken request = lifetimeCancellation_.makeChild();
    const CancellationRegistration forward = cancellation.onCancel([request] { request.cancel(); });
    // A refresh nobody asked for never prompts: the start-up read has asked once already.
    constexpr auto reportLocked = KeychainCredentialStore::LockedItem::reportLocked;
    std::optional<ChatGPTCredential> credential;
    try {
        credential = co_await validChatGPTAccessCredential(false, reportLocked);
    } catch (...) {
        co_return false;
    }
    if (!watcher.isAlive() || cancellation.isCancelled()) {
        co_return false;
    }
    bool rejected = false;
    try {
        co_return co_await loadChatGPTModels(*credential, request);
    } catch (const ChatGPTModelsClientError& error) {
        const auto* server = std::get_if<ChatGPTModelsClientError::Server>(&error.reason());
        rejected = server && server->status == 401;
    } catch (...) {
    }
    if (!rejected || !watcher.isAlive() || cancellation.isCancelled()) {
        co_return false;
    }
    try {
        credential = co_await validChatGPTAccessCredential(true, reportLocked);
        if (!watcher.isAlive() || cancellation.isCancelled()) {
            co_return false;
        }
        co_return co_await loadChatGPTModels(*credential, request);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> AIConfigurationStore::loadChatGPTModels(ChatGPTCredential credential, CancellationToken cancellation)
{
    const auto watcher = lifetime_.watcher();
    auto models = co_await modelsClient_.fetchModels(credential.accessToken, credential.accountId, cancellation);
    if (!watcher.isAlive() || cancellation.isCancelled()) {
        throw CancellationError();
    }
    if (models.empty()) {
        co_return false;
    }
    chatGPTModels = std::move(models);
    co_return true;
}

void AIConfigurationStore::reportError(const std::string& message)
{
    feedback = CredentialFeedback{.message = message, .isError = true};
}

void AIConfigurationStore::reportSuccess(std::string message)
{
    feedback = CredentialFeedback{.message = std::move(message), .isError = false};
}

void AIConfigurationStore::setDraft(AIProvider provider, std::string text)
{
    auto drafts = tokenDrafts();
    drafts.insert_or_assign(provider, std::move(text));
    tokenDrafts = std::move(drafts);
}

QCoro::Task<std::string> AIConfigurationStore::savedToken(AIProvider provider) const
{
    const auto stored = co_await keychain_.credential(std::string(rawValue(provider)));
    auto trimmed = stored ? trimmingWhitespaceAndNewlines(*stored) : std::string();
    if (trimmed.empty()) {
        throw AIProviderError::authenticationRequired(std::string(displayName(provider)));
    }
    co_return trimmed;
}

void AIConfigurationStore::startChatGPTLogin(ChatGPTLoginSource source)
{
    const auto& connection = openAIChatGPTConnection().value;
    if (std::holds_alternative<ChatGPTConnectionState::Connecting>(connection)
        || std::holds_alternative<ChatGPTConnectionState::Connected>(connection)) {
        return;
    }
    cancelLoginWork();
    feedback = std::nullopt;

    const auto attemptID = Uuid::random();
    loginAttempt_ = ChatGPTLoginAttempt{.id = attemptID,
                                        .source = source,
                                        .pkce = PKCEPair(PKCEPair::randomVerifier(32)),
                                        .state = OAuthStateToken::generate(32),
                                        .authorizationRequest = std::nullopt};
    openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Connecting{}};

    const auto watcher = lifetime_.watcher();
    callbackServer_ = std::make_unique<LoopbackOAuthCallbackServer>(
        [this, watcher, attemptID](std::uint16_t port) {
            if (watcher.isAlive()) {
                handleLoginListenerReady(port, attemptID);
            }
        },
        [this, watcher, attemptID](const std::string& url) {
            if (watcher.isAlive()) {
                handleLoginCallback(url, attemptID);
            }
        },
        [this, watcher, attemptID](const LoopbackOAuthCallbackServerError& error) {
            if (watcher.isAlive()) {
                finishLogin(attemptID, failedState(error.description()));
            }
        },
        std::vector<std::uint16_t>(ChatGPTOAuthEndpoints::callbackPorts.begin(),
                                   ChatGPTOAuthEndpoints::callbackPorts.end()));
    try {
        callbackServer_->start();
    } catch (const DescribedError& error) {
        finishLogin(attemptID, failedState(error.description()));
    }
}

void AIConfigurationStore::cancelChatGPTLogin(std::optional<ChatGPTLoginSource> source)
{
    if (!std::holds_alternative<ChatGPTConnectionState::Connecting>(openAIChatGPTConnection().value)) {
        return;
    }
    if (source && (!loginAttempt_ || loginAttempt_->source != *source)) {
        return;
    }
    cancelLoginWork();
    openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}};
}

void AIConfigurationStore::cancelLoginWork()
{
    if (callbackServer_) {
        callbackServer_->stop();
        callbackServer_.reset();
    }
    if (loginTimeoutCancellation_) {
        loginTimeoutCancellation_->cancel();
        loginTimeoutCancellation_.reset();
    }
    if (loginExchangeCancellation_) {
        loginExchangeCancellation_->cancel();
        loginExchangeCancellation_.reset();
    }
    loginAttempt_.reset();
}

bool AIConfigurationStore::isCurrentAttempt(Uuid attemptID) const
{
    return loginAttempt_ && loginAttempt_->id == attemptID;
}

void AIConfigurationStore::handleLoginListenerReady(std::uint16_t port, Uuid attemptID)
{
    if (!isCurrentAttempt(attemptID)) {
        return;
    }
    auto request = ChatGPTAuthorizationRequestBuilder::makeRequest(loginAttempt_->pkce, loginAttempt_->state,
                                                                   ChatGPTOAuthEndpoints::redirectURI(port));
    loginAttempt_->authorizationRequest = request;

    if (loginTimeoutCancellation_) {
        loginTimeoutCancellation_->cancel();
    }
    const CancellationToken timeoutToken;
    loginTimeoutCancellation_ = timeoutToken;
    startDetached([store = this, watcher = lifetime_.watcher(), attemptID, deadline = clock_.now() + loginTimeout,
                   timeoutToken] { return runLoginTimeout(store, watcher, attemptID, deadline, timeoutToken); });

    if (!browser_.open(request.url.toString(QUrl::FullyEncoded).toStdString())) {
        finishLogin(attemptID, failedState("Could not open the browser for ChatGPT sign-in."));
    }
}

QCoro::Task<> AIConfigurationStore::runLoginTimeout(AIConfigurationStore* store, LifetimeGuard::Watcher watcher,
                                                    Uuid attemptID, Clock::Instant deadline, CancellationToken token)
{
    if (!watcher.isAlive() || token.isCancelled()) {
        co_return;
    }
    try {
        co_await store->clock_.sleepUntil(deadline, token);
    } catch (...) {
        // A cancelled wait means the sign-in ended some other way.
        co_return;
    }
    if (!watcher.isAlive() || token.isCancelled()) {
        co_return;
    }
    store->finishLogin(attemptID, failedState("ChatGPT sign-in timed out. Try again."));
}

void AIConfigurationStore::handleLoginCallback(const std::string& url, Uuid attemptID)
{
    if (!isCurrentAttempt(attemptID) || !loginAttempt_->authorizationRequest) {
        return;
    }
    // One redirect per attempt: nothing the browser sends later can reach the sign-in.
    if (callbackServer_) {
        callbackServer_->stop();
        callbackServer_.reset();
    }
    if (loginTimeoutCancellation_) {
        loginTimeoutCancellation_->cancel();
        loginTimeoutCancellation_.reset();
    }

    const auto request = *loginAttempt_->authorizationRequest;
    const auto parsed = ChatGPTCallbackParser::parse(QUrl(QString::fromStdString(url)), request.state);
    if (!parsed) {
        finishLogin(attemptID, failedState(loginMessage(parsed.error())));
        return;
    }

    if (loginExchangeCancellation_) {
        loginExchangeCancellation_->cancel();
    }
    const CancellationToken exchangeToken;
    loginExchangeCancellation_ = exchangeToken;
    startDetached([store = this, watcher = lifetime_.watcher(), attemptID, code = parsed->code, request,
                   exchangeToken] { return runLoginExchange(store, watcher, attemptID, code, request, exchangeToken); });
}

QCoro::Task<> AIConfigurationStore::runLoginExchange(AIConfigurationStore* store, LifetimeGuard::Watcher watcher,
                                                     Uuid attemptID, std::string code,
                                                     ChatGPTAuthorizationRequest request, CancellationToken token)
{
    std::string failure;
    try {
        if (!watcher.isAlive()) {
            co_return;
        }
        token.throwIfCancelled();
        const auto response =
            co_await store->tokenClient_.exchange(std::move(code), request.verifier, request.redirectURI, token);
        if (!watcher.isAlive()) {
            co_return;
        }
        token.throwIfCancelled();
        if (!store->isCurrentAttempt(attemptID)) {
            co_return;
        }
        const auto credential = ChatGPTOAuthCredentialBuilder::exchanged(response, Date::now());
        store->unsavedChatGPTCredential_.reset();
        ++store->chatGPTCredentialRevision_;
        co_await store->keychain_.saveChatGPTOAuthCredential(credential, AIProvider::openAI);
        if (!watcher.isAlive()) {
            co_return;
        }
        token.throwIfCancelled();
        store->finishLogin(attemptID, ChatGPTConnectionState{ChatGPTConnectionState::Connected{
                                          .email = credential.email, .planType = credential.planType}});
        co_return;
    } catch (const CancellationError&) {
        co_return;
    } catch (const DescribedError& error) {
        failure = error.description();
    } catch (...) {
        // Nothing may escape a detached task, and the sign-in must not stay "connecting".
        failure = "ChatGPT sign-in failed. Try again.";
    }
    if (watcher.isAlive()) {
        store->finishLogin(attemptID, failedState(std::move(failure)));
    }
}

void AIConfigurationStore::finishLogin(Uuid attemptID, ChatGPTConnectionState state)
{
    if (!isCurrentAttempt(attemptID)) {
        return;
    }
    const auto source = loginAttempt_->source;
    if (callbackServer_) {
        callbackServer_->stop();
        callbackServer_.reset();
    }
    if (loginTimeoutCancellation_) {
        loginTimeoutCancellation_->cancel();
        loginTimeoutCancellation_.reset();
    }
    loginAttempt_.reset();
    // The exchange may be the caller; it has nothing left to do, so it is not cancelled.
    loginExchangeCancellation_.reset();

    const auto* connected = std::get_if<ChatGPTConnectionState::Connected>(&state.value);
    std::optional<ChatGPTLoginSuccess> success;
    if (connected) {
        success = ChatGPTLoginSuccess{
            .id = Uuid::random(), .source = source, .email = connected->email, .planType = connected->planType};
    }
    if (connected) {
        setLocked(AIConnectionOption::chatGPT, false);
    }
    openAIChatGPTConnection = std::move(state);
    if (success) {
        lastChatGPTLoginSuccess = std::move(success);
    }
}

std::string AIConfigurationStore::loginMessage(const ChatGPTCallbackError& error)
{
    if (const auto* server = std::get_if<ChatGPTCallbackError::ServerError>(&error.value)) {
        const auto text = trimmingWhitespaceAndNewlines(server->message);
        if (text.empty()) {
            return "ChatGPT denied the sign-in request.";
        }
        return "ChatGPT sign-in failed: " + graphemePrefix(text, maximumServerMessageGraphemes);
    }
    if (std::holds_alternative<ChatGPTCallbackError::StateMismatch>(error.value)) {
        return "The ChatGPT security check failed. Start sign-in again.";
    }
    return "ChatGPT returned an invalid sign-in response. Try again.";
}
