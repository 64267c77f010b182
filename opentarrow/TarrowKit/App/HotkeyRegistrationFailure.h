#pragma once

#include <string>

// A shortcut the desktop refused to register.
struct HotkeyRegistrationFailure {
    // The name shown for the shortcut.
    std::string shortcutName;
    // The shortcut's key names joined with "+" ("Ctrl+Alt+Space").
    std::string combination;

    std::string message() const { return combination + " is unavailable — another app may be using it."; }

    bool operator==(const HotkeyRegistrationFailure&) const = default;
};
