#pragma once

#include "Ports/KeychainCredentialStore.h"
#include "Ports/KeychainError.h"
#include "Support/CancellationError.h"
#include "Support/Wakeup.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The credential store in memory for tests of the stores that keep secrets. Items
// are raw bytes per account, so a test can plant bytes that are not UTF-8. While
// `failure` is set, every read, write and delete throws it and changes nothing.
//
// While `holdsOperations` is set, each operation that reaches the keyring waits (as a
// keyring showing an unlock prompt does) until the test releases it; it takes effect,
// or reads, only then. A cancelled held operation throws CancellationError and changes
// nothing.
//
// While `isLocked` is set, reading a stored item throws KeychainError::locked, and an
// unlock of the store asks (counted in unlockPromptCount(), held as any operation is)
// and unlocks when `unlockAnswer` is `unlocked`; a dismissed prompt leaves it locked.
//
// Header-only: the platform fakes do not link the application library, and only
// the application's tests use this one.
class InMemoryKeychain final : public KeychainCredentialStore {
public:
    using Items = std::map<std::string, std::string, std::less<>>;

    explicit InMemoryKeychain(std::string service = "org.orvane.Orvane.ai", Items items = {})
        : KeychainCredentialStore(std::move(service)), items_(std::move(items))
    {
    }
    // Held operations end with CancellationError.
    ~InMemoryKeychain() override
    {
        for (const auto& held : held_) {
            held->cancel();
        }
    }

    std::optional<KeychainError> failure;
    bool holdsOperations = false;
    enum class UnlockAnswer { unlocked, dismissed };
    bool isLocked = false;
    UnlockAnswer unlockAnswer = UnlockAnswer::unlocked;
    // Unlock prompts shown: only while locked with items stored.
    int unlockPromptCount() const { return unlockPromptCount_; }

    const Items& items() const { return items_; }
    // Reads, writes and deletes that reached the keyring, failed ones included.
    int accessCount() const { return accessCount_; }

    void plantItem(std::string account, std::string data)
    {
        items_.insert_or_assign(std::move(account), std::move(data));
    }

    // Held operations that have neither been released nor cancelled.
    std::size_t heldCount() const
    {
        std::size_t count = 0;
        for (const auto& held : held_) {
            count += held->isFinished() ? 0 : 1;
        }
        return count;
    }
    // Lets the oldest held operation go on; it resumes from the event loop.
    void releaseNext()
    {
        while (!held_.empty()) {
            const auto next = held_.front();
            held_.pop_front();
            if (!next->isFinished()) {
                next->resume();
                return;
            }
        }
    }

protected:
    QCoro::Task<std::optional<std::string>> readItem(std::string account, CancellationToken cancellation) override
    {
        co_await access(cancellation);
        const auto found = items_.find(account);
        if (found == items_.end()) {
            co_return std::nullopt;
        }
        if (isLocked) {
            throw KeychainError::locked();
        }
        // A copy made here: QCoro moves from an lvalue of another type handed to co_return.
        co_return std::optional<std::string>(found->second);
    }

    QCoro::Task<> unlockItems(CancellationToken cancellation) override
    {
        if (!isLocked || items_.empty()) {
            co_return;
        }
        ++unlockPromptCount_;
        co_await access(cancellation);
        if (unlockAnswer == UnlockAnswer::unlocked) {
            isLocked = false;
        }
    }

    QCoro::Task<> writeItem(std::string account, std::string data, WriteAtExit, CancellationToken cancellation) override
    {
        co_await access(cancellation);
        items_.insert_or_assign(std::move(account), std::move(data));
    }

    QCoro::Task<> removeItem(std::string account, CancellationToken cancellation) override
    {
        co_await access(cancellation);
        if (const auto found = items_.find(account); found != items_.end()) {
            items_.erase(found);
        }
    }

private:
    QCoro::Task<> access(CancellationToken cancellation)
    {
        ++accessCount_;
        if (holdsOperations) {
            const auto wakeup = Wakeup::make();
            held_.push_back(wakeup);
            const CancellationRegistration registration = cancellation.onCancel([wakeup] { wakeup->cancel(); });
            co_await wakeup->wait();
        }
        if (failure) {
            throw *failure;
        }
    }

    Items items_;
    int accessCount_ = 0;
    int unlockPromptCount_ = 0;
    std::deque<std::shared_ptr<Wakeup>> held_;
};
