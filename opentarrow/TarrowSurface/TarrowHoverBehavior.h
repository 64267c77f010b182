#pragma once

#include <initializer_list>

// What the pointer over the chrome does besides expanding and compacting it: an option set.
struct TarrowHoverBehavior {
    int rawValue = 0;

    constexpr TarrowHoverBehavior() = default;
    explicit constexpr TarrowHoverBehavior(int rawValue) : rawValue(rawValue) {}
    constexpr TarrowHoverBehavior(std::initializer_list<TarrowHoverBehavior> options)
    {
        for (const auto option : options) {
            rawValue |= option.rawValue;
        }
    }

    // A hide waits while the pointer is over the chrome.
    static constexpr TarrowHoverBehavior keepVisible() { return TarrowHoverBehavior(1); }
    // A haptic pulse on every change of hovering.
    static constexpr TarrowHoverBehavior hapticFeedback() { return TarrowHoverBehavior(2); }
    static constexpr TarrowHoverBehavior all() { return TarrowHoverBehavior(3); }

    // Whether every option of `options` is set.
    constexpr bool contains(TarrowHoverBehavior options) const
    {
        return (rawValue & options.rawValue) == options.rawValue;
    }
    constexpr bool isEmpty() const { return rawValue == 0; }

    bool operator==(const TarrowHoverBehavior&) const = default;
};
