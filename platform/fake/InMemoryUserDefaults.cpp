/*
 * Holds the values in a map and logs each store and removal, while lookups leave no trace in the
 * log.
 */
#include "fake/InMemoryUserDefaults.h"

std::optional<UserDefaultsValue> InMemoryUserDefaults::value(std::string_view key) const
{
    const auto stored = values_.find(key);
    if (stored == values_.end()) {
        return std::nullopt;
    }
    return stored->second;
}

void InMemoryUserDefaults::remove(std::string_view key)
{
    if (const auto stored = values_.find(key); stored != values_.end()) {
        values_.erase(stored);
    }
    // Logged even when the key was absent, so a remove that changed nothing still shows.
    writes_.push_back(Write{std::string(key), std::nullopt});
}

void InMemoryUserDefaults::store(std::string_view key, const UserDefaultsValue& value)
{
    values_.insert_or_assign(std::string(key), value);
    writes_.push_back(Write{std::string(key), value});
}
