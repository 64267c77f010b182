#pragma once

#include <string>
#include <variant>
#include <vector>

// One value kept in the user defaults, with its kind: a number (always a double), a
// Boolean, a text (UTF-8), bytes, or an array of such values. A text that holds
// digits stays a text, and a Boolean is never a number.
struct UserDefaultsValue {
    struct Data {
        std::string bytes;
        bool operator==(const Data&) const = default;
    };
    using Array = std::vector<UserDefaultsValue>;

    std::variant<double, bool, std::string, Data, Array> value;

    bool operator==(const UserDefaultsValue&) const = default;
};
