/*
 * Holds one property value as a tagged Boolean, Integer or String.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>

// One value of a usage event's property.
struct AnalyticsPropertyValue {
    struct Boolean {
        bool value = false;
        bool operator==(const Boolean&) const = default;
    };
    struct Integer {
        std::int64_t value = 0;
        bool operator==(const Integer&) const = default;
    };
    struct String {
        std::string value;
        bool operator==(const String&) const = default;
    };

    // A default value is Boolean false, the first alternative. Equality needs the same
    // alternative: Integer 1 differs from Boolean true.
    std::variant<Boolean, Integer, String> value;

    bool operator==(const AnalyticsPropertyValue&) const = default;
};
