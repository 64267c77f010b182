#include "Services/ChatGPTCredentialRenewal.h"

#include "ChatGPTAuthKit/ChatGPTOAuthCredentialBuilder.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredentialBuilderError.h"
#include "ChatGPTAuthKit/ChatGPTTokenClient.h"
#include "ChatGPTAuthKit/ChatGPTTokenClientError.h"
#include "Domain/AIProvider.h"
#include "Services/ChatGPTAccessCredentialError.h"
#include "Services/KeyringCall.h"
#include "Support/CancellationError.h"
#include "Support/Date.h"
#include "Support/DescribedError.h"
#include "Support/DetachedTask.h"

namespace {

// A sign-in counts as expired from this long before its access token's expiry on.
constexpr double credentialExpiryMarginSeconds = 300;

} // namespace

ChatGPTCredentialRenewal::ChatGPTCredentialRenewal(KeychainCredentialStore& keychain, ChatGPTTokenClient& tokenClient,
                                                   Host host)
    : keychain_(keychain), tokenClient_(tokenClient), host_(std::move(host))
{
}

ChatGPTCredentialRenewal::~ChatGPTCredentialRenewal()
{
    cancelRefresh();
    lifetimeCancellation_.cancel();
}

void ChatGPTCredentialRenewal::storedSignInChanged()
{
    unsaved_.reset();
    ++revision_;
}

void ChatGPTCredentialRenewal::stop()
{
    cancelRefresh();
    unsaved_.reset();
}

void ChatGPTCredentialRenewal::cancelRefresh()
{
    if (refreshCancellation_) {
        refreshCancellation_->cancel();
    }
    refresh_.reset();
    refreshCancellation_.reset();
    refreshID_.reset();
}

void ChatGPTCredentialRenewal::clearRefresh(Uuid id)
{
    // A refresh that was cancelled and replaced never clears its successor.
    if (refreshID_ == id) {
        refresh_.reset();
        refreshCancellation_.reset();
        refreshID_.reset();
    }
}

QCoro::Task<ChatGPTCredential> ChatGPTCredentialRenewal::validCredential(bool forceRefresh,
                                                                         KeychainCredentialStore::LockedItem locked)
{
    const auto watcher = lifetime_.watcher();
    while (true) {
        // The read and the look for a refresh in flight act as one step: a refresh that
        // began or ended while the read waited has spent the refresh token just read, so
        // the caller joins that refresh, or reads what it stored.
        const auto revision = revision_;
        const bool wasRefreshing = refresh_ != nullptr;
        const auto stored = co_await current(locked);
        if (!watcher.isAlive()) {
            throw CancellationError();
        }
        if (!stored) {
            throw ChatGPTAccessCredentialError::notConnected();
        }
        if (!forceRefresh && Date::now() < stored->expiresAt.addingSeconds(-credentialExpiryMarginSeconds)) {
            co_return ChatGPTCredential{.accessToken = stored->accessToken, .accountId = stored->accountId};
        }
        if (refresh_ == nullptr && (wasRefreshing || revision != revision_)) {
            continue;
        }
        const auto renewed = co_await refresh(*stored);
        co_return ChatGPTCredential{.accessToken = renewed.accessToken, .accountId = renewed.accountId};
    }
}

QCoro::Task<std::optional<ChatGPTOAuthCredential>>
ChatGPTCredentialRenewal::current(KeychainCredentialStore::LockedItem locked)
{
    if (!unsaved_) {
        co_return co_await keychain_.chatGPTOAuthCredential(AIProvider::openAI, CancellationToken(), locked);
    }
    const auto unsaved = *unsaved_;
    co_await keepRenewed(unsaved);
    co_return unsaved;
}

QCoro::Task<> ChatGPTCredentialRenewal::keepRenewed(ChatGPTOAuthCredential credential)
{
    const auto watcher = lifetime_.watcher();
    // Kept in memory until stored: a renewal has replaced the refresh token for good.
    unsaved_ = credential;
    const bool saved =
        co_await keyringCall(keychain_.saveChatGPTOAuthCredential(credential, AIProvider::openAI), watcher,
                             host_.reportError, "The renewed ChatGPT sign-in could not be saved. ");
    if (saved && watcher.isAlive() && unsaved_ == credential) {
        unsaved_.reset();
    }
}

QCoro::Task<ChatGPTOAuthCredential> ChatGPTCredentialRenewal::refresh(ChatGPTOAuthCredential credential)
{
    const auto watcher = lifetime_.watcher();
    if (refresh_) {
        // Joins the refresh in flight; its owner does the clean-up.
        auto renewed = co_await Refresh::value(refresh_);
        if (!watcher.isAlive()) {
            throw CancellationError();
        }
        host_.connected(renewed);
        co_return renewed;
    }

    const auto id = Uuid::random();
    const auto result = Refresh::make();
    const auto token = lifetimeCancellation_.makeChild();
    refresh_ = result;
    refreshCancellation_ = token;
    refreshID_ = id;
    startDetached([renewal = this, watcher, credential = std::move(credential), result, token] {
        return runRefresh(renewal, watcher, credential, result, token);
    });

    std::exception_ptr failure;
    try {
        auto renewed = co_await Refresh::value(result);
        if (!watcher.isAlive()) {
            throw CancellationError();
        }
        clearRefresh(id);
        host_.connected(renewed);
        co_return renewed;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!watcher.isAlive()) {
        throw CancellationError();
    }
    clearRefresh(id);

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
    storedSignInChanged();
    try {
        co_await keychain_.deleteCredential(KeychainCredentialStore::chatGPTOAuthAccount(AIProvider::openAI));
    } catch (const DescribedError&) {
        // The sign-in is unusable either way; what the keyring says changes nothing.
    }
    if (!watcher.isAlive()) {
        throw CancellationError();
    }
    host_.disconnected();
    throw ChatGPTAccessCredentialError::notConnected();
}

QCoro::Task<> ChatGPTCredentialRenewal::runRefresh(ChatGPTCredentialRenewal* renewal, LifetimeGuard::Watcher watcher,
                                                   ChatGPTOAuthCredential credential, std::shared_ptr<Refresh> result,
                                                   CancellationToken token)
{
    try {
        token.throwIfCancelled();
        const auto response = co_await renewal->tokenClient_.refresh(credential.refreshToken, token);
        // The renewal cancels the token when it goes, so a live token means a live renewal.
        token.throwIfCancelled();
        if (!watcher.isAlive()) {
            throw CancellationError();
        }
        const auto renewed = ChatGPTOAuthCredentialBuilder::refreshed(credential, response, Date::now());
        ++renewal->revision_;
        co_await renewal->keepRenewed(renewed);
        // Signing out while the keyring stored it ends the renewal here too.
        token.throwIfCancelled();
        result->succeed(renewed);
    } catch (...) {
        result->fail(std::current_exception());
    }
}
