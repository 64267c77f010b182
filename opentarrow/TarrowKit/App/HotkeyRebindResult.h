#pragma once

#include <string>
#include <variant>

// The answer to a newly recorded shortcut: accepted, or rejected with the sentence the
// recorder shows.
struct HotkeyRebindResult {
    struct Accepted {
        bool operator==(const Accepted&) const = default;
    };
    struct Rejected {
        std::string message;
        bool operator==(const Rejected&) const = default;
    };

    std::variant<Accepted, Rejected> value;

    static HotkeyRebindResult accepted() { return {Accepted{}}; }
    static HotkeyRebindResult rejected(std::string message) { return {Rejected{std::move(message)}}; }

    bool operator==(const HotkeyRebindResult&) const = default;
};
