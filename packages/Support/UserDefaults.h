#pragma once

#include "Support/UserDefaultsValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The key-value store of preferences that survive restarts, shared by the
// application's stores and the panel shell. Used on the main thread only.
//
// Every `set` and `remove` is seen by the next read at once and reaches permanent
// storage soon after, without waiting on the disk; `flush()` waits until every
// earlier change has. A store never lists keys: each reader and writer knows its
// own, and keys written by others are kept as they are.
class UserDefaults {
public:
    UserDefaults() = default;
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;
    virtual ~UserDefaults() = default;

    // The stored value of any kind; nullopt when nothing readable is stored.
    virtual std::optional<UserDefaultsValue> value(std::string_view key) const = 0;

    // Stores `value` under `key`, replacing what was there, also when it is equal.
    // Throws JsonEncodingError, and stores nothing, when the key or a text in the
    // value is not valid UTF-8 or a number in it is not finite.
    void set(std::string_view key, const UserDefaultsValue& value);

    // Like `set`, for a caller that has already published the value: a value that
    // cannot be stored is logged instead of thrown, and the key keeps what it held.
    // Returns whether the value was stored.
    bool trySet(std::string_view key, const UserDefaultsValue& value);

    // Removes the key; a key that is not stored stays absent.
    virtual void remove(std::string_view key) = 0;

    // Waits until every change made so far is in permanent storage. A store that
    // writes before `set` returns has nothing to wait for.
    virtual void flush() {}

    // Typed reads: nullopt when the key is absent or holds a value of another kind.
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<std::string> dataValue(std::string_view key) const;
    // Only an array whose every element is a text.
    std::optional<std::vector<std::string>> stringArrayValue(std::string_view key) const;

    // The lenient Boolean reading of a flag: a Boolean as stored; a number is true
    // unless it is zero; a text is true when it is "yes" or "true" in any letter
    // case, or a whole number other than zero ("1", "+2", "-3"). Anything else,
    // and an absent key, is false.
    bool boolReading(std::string_view key) const;

    // The lenient text reading: a text as stored; a number as its shortest text
    // that reads back as the same number ("15", "0.3", "1e+20"); a Boolean as "1"
    // or "0". Bytes, arrays and an absent key give nullopt.
    std::optional<std::string> stringReading(std::string_view key) const;

protected:
    // Called by `set` with a key and a value that passed its checks.
    virtual void store(std::string_view key, const UserDefaultsValue& value) = 0;
};
