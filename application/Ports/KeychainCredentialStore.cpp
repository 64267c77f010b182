/*
 * Runs each keyring operation under a turn from one queue and adds text checks around the
 * adapter's byte-level calls. The public operations here first await turn and keep the result in
 * myTurn until they end, so the steps of one operation stay together.
 */
#include "Ports/KeychainCredentialStore.h"

#include "Ports/KeychainError.h"
#include "Support/CancellationError.h"
#include "Support/UnicodeText.h"

QCoro::Task<KeychainOperationQueue::Turn> KeychainCredentialStore::turn(CancellationToken cancellation)
{
    // Taken before the wait, because the store may be destroyed during it and its members can't be
    // read afterwards.
    const auto watcher = lifetime_.watcher();
    auto granted = co_await queue_.enter(std::move(cancellation));
    if (!watcher.isAlive()) {
        throw CancellationError();
    }
    co_return std::move(granted);
}

QCoro::Task<std::optional<std::string>>
KeychainCredentialStore::credential(std::string account, CancellationToken cancellation, LockedItem locked)
{
    const auto myTurn = co_await turn(cancellation);
    std::optional<std::string> data;
    // C++ forbids co_await inside a catch handler, so this flag carries the locked case out to the
    // unlock below.
    bool staysLocked = false;
    try {
        data = co_await readItem(account, cancellation);
    } catch (const KeychainError& error) {
        if (!error.isLocked() || locked == LockedItem::reportLocked) {
            throw;
        }
        staysLocked = true;
    }
    if (staysLocked) {
        co_await unlockItems(cancellation);
        // Outside the try, so an item still locked after a dismissed prompt throws
        // KeychainError::locked to the caller.
        data = co_await readItem(account, cancellation);
    }
    if (data && !isValidUtf8(*data)) {
        throw KeychainError::invalidCredentialData();
    }
    co_return data;
}

QCoro::Task<> KeychainCredentialStore::unlockCredentials(CancellationToken cancellation)
{
    const auto myTurn = co_await turn(cancellation);
    co_await unlockItems(cancellation);
}

QCoro::Task<> KeychainCredentialStore::saveCredential(std::string value, std::string account,
                                                      CancellationToken cancellation)
{
    const auto myTurn = co_await turn(cancellation);
    auto trimmed = trimmingWhitespaceAndNewlines(value);
    // For example, " key " is stored as "key", while a value of only spaces removes the item.
    if (trimmed.empty()) {
        co_await removeItem(std::move(account), cancellation);
        co_return;
    }
    co_await writeItem(std::move(account), std::move(trimmed), WriteAtExit::cancelled, cancellation);
}

QCoro::Task<> KeychainCredentialStore::deleteCredential(std::string account, CancellationToken cancellation)
{
    const auto myTurn = co_await turn(cancellation);
    co_await removeItem(std::move(account), cancellation);
}
