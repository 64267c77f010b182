#pragma once

#include "Support/UserDefaults.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// User defaults in memory for tests. Values given at construction count as stored
// before the test; every later set and remove is logged in call order, so a test
// can tell what a store wrote, and that it wrote nothing.
class InMemoryUserDefaults final : public UserDefaults {
public:
    using Values = std::map<std::string, UserDefaultsValue, std::less<>>;

    // One call: the value set, or nullopt for a remove.
    struct Write {
        std::string key;
        std::optional<UserDefaultsValue> value;
        bool operator==(const Write&) const = default;
    };

    InMemoryUserDefaults() = default;
    explicit InMemoryUserDefaults(Values values) : values_(std::move(values)) {}

    std::optional<UserDefaultsValue> value(std::string_view key) const override;
    void remove(std::string_view key) override;

    const Values& values() const { return values_; }
    const std::vector<Write>& writes() const { return writes_; }

protected:
    void store(std::string_view key, const UserDefaultsValue& value) override;

private:
    Values values_;
    std::vector<Write> writes_;
};
