#pragma once

#include "Services/KeychainCredentialStore.h"
#include "Services/KeychainError.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The credential store in memory for tests of the stores that keep secrets. Items
// are raw bytes per account, so a test can plant bytes that are not UTF-8. While
// `failure` is set, every read, write and delete throws it and changes nothing.
//
// Header-only: the platform fakes do not link the application library, and only
// the application's tests use this one.
class InMemoryKeychain final : public KeychainCredentialStore {
public:
    using Items = std::map<std::string, std::string, std::less<>>;

    explicit InMemoryKeychain(std::string service = "org.orvane.Orvane.ai", Items items = {})
        : KeychainCredentialStore(std::move(service))
        , items_(std::move(items))
    {
    }

    std::optional<KeychainError> failure;

    const Items& items() const { return items_; }
    // Reads, writes and deletes that reached the keyring, failed ones included.
    int accessCount() const { return accessCount_; }

    void plantItem(std::string account, std::string data) { items_.insert_or_assign(std::move(account), std::move(data)); }

protected:
    std::optional<std::string> readItem(std::string_view account) const override
    {
        access();
        const auto found = items_.find(account);
        if (found == items_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    void writeItem(std::string_view account, std::string_view data) override
    {
        access();
        items_.insert_or_assign(std::string(account), std::string(data));
    }

    void removeItem(std::string_view account) override
    {
        access();
        if (const auto found = items_.find(account); found != items_.end()) {
            items_.erase(found);
        }
    }

private:
    void access() const
    {
        ++accessCount_;
        if (failure) {
            throw *failure;
        }
    }

    Items items_;
    mutable int accessCount_ = 0;
};
