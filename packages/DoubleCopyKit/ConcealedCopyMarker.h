#pragma once

#include <optional>
#include <string>
#include <string_view>

// The marker a password manager offers beside a secret it copies. The clipboards read it
// before anything else of a copy that offers it, and ask for nothing more of a copy it
// conceals; the monitor never counts such a copy as made with the shortcut.
struct ConcealedCopyMarker {
    ConcealedCopyMarker() = delete;

    static constexpr std::string_view type = "x-kde-passwordManagerHint";
    static constexpr std::string_view concealingValue = "secret";

    // Whether a copy that declares the marker, whose value read as `value`, is secret: a
    // marker that cannot be read may be hiding one.
    static bool conceals(const std::optional<std::string>& value) { return !value || *value == concealingValue; }
};
