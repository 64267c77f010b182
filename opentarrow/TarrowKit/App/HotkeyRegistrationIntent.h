#pragma once

#include "TarrowKit/System/TarrowHotkey.h"

#include <optional>

// What the global shortcut's registration should be: bound to a shortcut, or suspended while
// a new one is being recorded (the current registration then stays as it is).
struct HotkeyRegistrationIntent {
    // None: suspended.
    std::optional<TarrowHotkey> bound;

    static HotkeyRegistrationIntent suspended() { return {}; }
    static HotkeyRegistrationIntent boundTo(TarrowHotkey hotkey) { return {std::move(hotkey)}; }
    bool isSuspended() const { return !bound.has_value(); }

    bool operator==(const HotkeyRegistrationIntent&) const = default;
};
