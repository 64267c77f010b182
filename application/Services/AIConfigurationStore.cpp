/*
 * Keeps the published view of the API keys and the ChatGPT sign-in in step with the keyring.
 * Operations that update the store after a keyring call take a watcher first, await the call, and
 * ask the watcher whether the store still lives before they touch it. The credentials read also
 * notes revision counters before it waits, and drops answers that a save, removal or sign-in has
 * overtaken meanwhile. Renewal and browser sign-in run in objects of their own and report back
 * through the callbacks handed over in the constructor.
 */
#include "Services/AIConfigurationStore.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "Ports/KeychainCredentialStore.h"
#include "Ports/KeychainError.h"
#include "Services/KeyringCall.h"
#include "Support/CancellationError.h"
#include "Support/DescribedError.h"
#include "Support/RawValue.h"
#include "Support/StartupTrace.h"
#include "Support/UnicodeText.h"

namespace {

// The connection that uses the provider's API key.
AIConnectionOption keyConnection(AIProvider provider)
{
    return connectionOptionFor(provider, AIAuthMethod::apiKey);
}

} // namespace

// The callbacks capture `this` while the store is still being built. The first read starts in the
// body, not in the initializer list, because it needs `lifetime_`, which is declared last and so
// is built last.
AIConfigurationStore::AIConfigurationStore(KeychainCredentialStore& keychain, ChatGPTTokenClient& tokenClient,
                                           ChatGPTModelsClient& modelsClient, BrowserOpening& browser, Clock& clock,
                                           CredentialReading reading)
    : models_(modelsClient,
              [this](bool forceRefresh) {
                  // A load nobody asked for never prompts: the start-up read has asked once already.
                  return validChatGPTAccessCredential(forceRefresh, KeychainCredentialStore::LockedItem::reportLocked);
              }),
      tokenDrafts(drafts_.texts), chatGPTModels(models_.models), keychain_(keychain),
      renewal_(
          keychain, tokenClient,
          ChatGPTCredentialRenewal::Host{
              .connected = [this](const ChatGPTOAuthCredential& credential) { publishConnected(credential); },
              .disconnected =
                  [this] { openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}}; },
              .reportError = [this](const std::string& message) { reportError(message); },
          }),
      signIn_(
          tokenClient, browser, clock,
          ChatGPTSignIn::Host{
              .connecting =
                  [this] { openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Connecting{}}; },
              .keepCredential =
                  [this](ChatGPTOAuthCredential credential) { return keepSignedInCredential(credential); },
              .finished = [this](ChatGPTConnectionState state,
                                 ChatGPTLoginSource source) { finishChatGPTLogin(std::move(state), source); },
          })
{
    if (reading == CredentialReading::atConstruction) {
        startStoredCredentialsRead();
    }
}

void AIConfigurationStore::readStoredCredentialsIfNeeded()
{
    // A read that has begun counts even if it ended with failures;
    // readStoredCredentialsAgainIfFailed() is the one that tries again.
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
    // Without a settled value, as while a read is still running, nothing is started, so two reads
    // do not overlap from here. Only a settled false, meaning some item could not be read, leads
    // to another read.
    const bool* readEveryItem = storedCredentialsRead_->settledValue();
    if (readEveryItem && !*readEveryItem) {
        startStoredCredentialsRead();
    }
}

bool AIConfigurationStore::hasReadStoredCredentials() const
{
    // Turns false again while a repeated read runs, since each start puts a new, unsettled result
    // in place.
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
    // Must be set before the coroutine is called, because a QCoro task runs at once up to its
    // first suspension and is given this very result. The task object below is dropped straight
    // away, which does not stop the coroutine: it goes on by itself and keeps its own share of the
    // result.
    storedCredentialsRead_ = StoredCredentialsRead::make();
    // Started at once, so the reads take their places in the keyring's line before any
    // save asked after this.
    QCoro::Task<> read = runStoredCredentialsRead(this, lifetime_.watcher(), storedCredentialsRead_);
}

AIConfigurationStore::~AIConfigurationStore()
{
    // Done in the destructor's body, while the members are all still there for anything that
    // stopping the sign-in sets off.
    signIn_.stop();
}

// Static, with the store as a plain pointer, because the store may be destroyed during any wait.
// After each co_await, on the failure paths too, the watcher is asked before `store` is used
// again; `watcher` and `result` belong to the coroutine and stay valid. The API keys are read and
// published first, then the ChatGPT sign-in.
QCoro::Task<> AIConfigurationStore::runStoredCredentialsRead(AIConfigurationStore* store,
                                                             LifetimeGuard::Watcher watcher,
                                                             std::shared_ptr<StoredCredentialsRead> result)
{
    // Settled whatever happens, so nothing waits for it forever (false: the store went).
    const StartupTrace::Step step("keyring");
    // Noted before the first suspension. If a provider stands at 0 here and a save completes while
    // the read waits, its counter becomes 1, the two differ below, and the older answer is
    // skipped. The loop gives each provider an entry, which the later at() relies on.
    std::map<AIProvider, std::uint64_t> tokenRevisions;
    for (const auto provider : allCases<AIProvider>()) {
        tokenRevisions[provider] = store->tokenRevisions_[provider];
    }
    const auto chatGPTCredentialRevision = store->renewal_.revision();
    bool readEveryItem = true;
    // One prompt for every read below: each of them then reports an item that stays
    // locked instead of asking again.
    std::optional<std::string> unlockFailure;
    try {
        co_await store->keychain_.unlockCredentials();
    } catch (const DescribedError& error) {
        // Only kept here, not reported, because the store may have gone during the wait; the check
        // that follows has to come first.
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
    // Answers are gathered here and published together after the loop. A provider whose read fails
    // for another reason than a lock gets no entry, so its configured state and its locked mark
    // stay as they were.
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
            // A stored item of nothing but whitespace, such as two spaces and a newline, counts as
            // no key. savedToken() trims the same way and would refuse it.
            stored[provider] = text && !trimmingWhitespaceAndNewlines(*text).empty();
        } catch (const KeychainError& error) {
            if (!watcher.isAlive()) {
                result->succeed(false);
                co_return;
            }
            // A locked item also makes the whole read count as failed, so that
            // readStoredCredentialsAgainIfFailed() tries again later.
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
    // Copied only now, after the last key has been read, so that it includes what saves and
    // removals published during the waits. Nothing suspends between this copy and the assignment
    // that puts it back, so no change can be lost in between.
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
        // A revision that has moved on means the sign-in changed while this read waited; the
        // answer is then dropped, whatever it says.
        if (store->renewal_.revision() == chatGPTCredentialRevision) {
            // The three flags below are worked out before setLocked() clears the mark that
            // `wasLocked` looks at.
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
        } else if (store->renewal_.revision() == chatGPTCredentialRevision
                   && std::holds_alternative<ChatGPTConnectionState::Disconnected>(
                       store->openAIChatGPTConnection().value)) {
            // This pair, the locked mark and a connection without e-mail or plan, is what
            // `shownLocked` above recognises in a later read. It is set only over "disconnected",
            // so a running sign-in or a known account keeps its state.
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
    // Leaves the published set unassigned when the mark already has the wanted value.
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
    return drafts_.hasNonBlankText(provider);
}

void AIConfigurationStore::setTokenDraft(AIProvider provider, std::string text)
{
    drafts_.set(provider, std::move(text));
    feedback = std::nullopt;
}

QCoro::Task<bool> AIConfigurationStore::saveToken(AIProvider provider, bool requiresValue,
                                                  CancellationToken cancellation)
{
    // The text is kept untrimmed beside the trimmed draft, since the later comparison is with the
    // field's own text. A typed " abc " is stored as "abc", and the draft is cleared only if it
    // still reads " abc "; what the person types during the wait survives.
    const auto typed = drafts_.text(provider);
    const auto draft = trimmingWhitespaceAndNewlines(typed);
    const auto name = std::string(displayName(provider));
    const bool configured = configuredTokenProviders().contains(provider);

    // Comes before the `requiresValue` check, so a blank field passes when a key is already
    // stored, without a call to the keyring.
    if (draft.empty() && configured) {
        reportSuccess(name + " is already configured.");
        co_return true;
    }
    // A blank draft that passes this check belongs to a provider not known to have a key. An item
    // may still be stored, for instance when the credentials read failed, and the call below then
    // removes it.
    if (draft.empty() && requiresValue) {
        reportError("Enter the " + name + " API key to continue.");
        co_return false;
    }

    // A blank draft deletes the stored item.
    const auto watcher = lifetime_.watcher();
    setSaveUnderWay(provider, true);
    const bool saved = co_await keyring(keychain_.saveCredential(draft, std::string(rawValue(provider)), cancellation));
    if (!watcher.isAlive()) {
        co_return false;
    }
    // Cleared before the result is looked at, so that a failed or cancelled save does not leave
    // the provider marked as being saved.
    setSaveUnderWay(provider, false);
    if (!saved) {
        co_return false;
    }
    // Raised only after the keyring has taken the change. No suspension follows, so a credentials
    // read that resumes later sees the new counter and the new set of providers together.
    ++tokenRevisions_[provider];
    setLocked(keyConnection(provider), false);
    drafts_.clearIfUnchanged(provider, typed);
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
    const auto typed = drafts_.text(provider);
    const auto watcher = lifetime_.watcher();
    // Asked without looking at `configuredTokenProviders`, so a key that an earlier read failed to
    // find can be removed as well.
    const bool removed = co_await keyring(keychain_.deleteCredential(std::string(rawValue(provider)), cancellation));
    if (!removed || !watcher.isAlive()) {
        co_return;
    }
    ++tokenRevisions_[provider];
    setLocked(keyConnection(provider), false);
    drafts_.clearIfUnchanged(provider, typed);
    auto providers = configuredTokenProviders();
    providers.erase(provider);
    configuredTokenProviders = std::move(providers);
    reportSuccess(std::string(displayName(provider)) + " token removed from the keyring.");
}

void AIConfigurationStore::discardTokenDrafts()
{
    drafts_.discardAll();
}

bool AIConfigurationStore::hasUsableConnection(AIConnectionOption option) const
{
    // A locked item counts as usable here: a locked sign-in is shown as connected, and a locked
    // key's provider is among the configured ones.
    if (option == AIConnectionOption::chatGPT) {
        return std::holds_alternative<ChatGPTConnectionState::Connected>(openAIChatGPTConnection().value);
    }
    return configuredTokenProviders().contains(providerOf(option));
}

QCoro::Task<> AIConfigurationStore::disconnectChatGPT()
{
    // Both are stopped before the deletion is asked for, so that neither goes on working with the
    // sign-in that is about to be deleted.
    signIn_.stop();
    renewal_.stop();
    const auto watcher = lifetime_.watcher();
    const auto account = KeychainCredentialStore::chatGPTOAuthAccount(AIProvider::openAI);
    const bool deleted = co_await keyring(keychain_.deleteCredential(account));
    if (!deleted || !watcher.isAlive()) {
        co_return;
    }
    // Reached only once the deletion has succeeded; after a failure the stored sign-in still
    // stands, and so does the renewal's view of it.
    renewal_.storedSignInChanged();
    setLocked(AIConnectionOption::chatGPT, false);
    feedback = std::nullopt;
    openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}};
}

QCoro::Task<ChatGPTCredential>
AIConfigurationStore::validChatGPTAccessCredential(bool forceRefresh, KeychainCredentialStore::LockedItem locked)
{
    return renewal_.validCredential(forceRefresh, locked);
}

QCoro::Task<bool> AIConfigurationStore::keyring(QCoro::Task<> call)
{
    // Turns a keyring task that may throw into a plain yes or no. False covers a cancelled call as
    // well as a failed one, so callers return without adding a message of their own.
    return keyringCall(std::move(call), lifetime_.watcher(),
                       [this](const std::string& message) { reportError(message); });
}

void AIConfigurationStore::publishConnected(const ChatGPTOAuthCredential& credential)
{
    openAIChatGPTConnection = ChatGPTConnectionState{
        ChatGPTConnectionState::Connected{.email = credential.email, .planType = credential.planType}};
}

QCoro::Task<bool> AIConfigurationStore::refreshChatGPTModels(CancellationToken cancellation)
{
    return models_.refresh(std::move(cancellation));
}

void AIConfigurationStore::reportError(const std::string& message)
{
    feedback = CredentialFeedback{.message = message, .isError = true};
}

void AIConfigurationStore::reportSuccess(std::string message)
{
    feedback = CredentialFeedback{.message = std::move(message), .isError = false};
}

QCoro::Task<std::string> AIConfigurationStore::savedToken(AIProvider provider) const
{
    // No watcher is needed: after this wait only the coroutine's own `stored` and `provider` are
    // used, not the store.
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
    // A sign-in found locked also shows as connected, so it does not open the browser either.
    // After a failed or ended sign-in the call goes on, and what is left of the earlier attempt is
    // stopped first.
    if (std::holds_alternative<ChatGPTConnectionState::Connecting>(connection)
        || std::holds_alternative<ChatGPTConnectionState::Connected>(connection)) {
        return;
    }
    signIn_.stop();
    feedback = std::nullopt;
    signIn_.start(source);
}

void AIConfigurationStore::cancelChatGPTLogin(std::optional<ChatGPTLoginSource> source)
{
    if (!std::holds_alternative<ChatGPTConnectionState::Connecting>(openAIChatGPTConnection().value)) {
        return;
    }
    // A cancel that names another source than the running sign-in's leaves it running; one without
    // a source stops whichever is running.
    if (source && signIn_.runningSource() != *source) {
        return;
    }
    signIn_.stop();
    openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}};
}

QCoro::Task<> AIConfigurationStore::keepSignedInCredential(ChatGPTOAuthCredential credential)
{
    // Told before the write, unlike in disconnectChatGPT(), so that a credentials read still
    // waiting already finds its answer out of date while the keyring is busy with this save. The
    // write is not wrapped in keyring(): a failure is thrown on to the sign-in that awaits it.
    renewal_.storedSignInChanged();
    co_await keychain_.saveChatGPTOAuthCredential(credential, AIProvider::openAI);
}

void AIConfigurationStore::finishChatGPTLogin(ChatGPTConnectionState state, ChatGPTLoginSource source)
{
    // `connected` points into `state`, so the success record has to be copied out before `state`
    // is moved away below.
    const auto* connected = std::get_if<ChatGPTConnectionState::Connected>(&state.value);
    std::optional<ChatGPTLoginSuccess> success;
    if (connected) {
        success = ChatGPTLoginSuccess{
            .id = Uuid::random(), .source = source, .email = connected->email, .planType = connected->planType};
        setLocked(AIConnectionOption::chatGPT, false);
    }
    openAIChatGPTConnection = std::move(state);
    // Published after the connection, so whoever reacts to the success finds the account already
    // connected. Any other outcome leaves the last success and the locked mark untouched.
    if (success) {
        lastChatGPTLoginSuccess = std::move(success);
    }
}
