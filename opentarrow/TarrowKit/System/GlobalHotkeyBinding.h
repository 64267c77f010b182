#pragma once

#include <map>
#include <string>

// How the system-wide shortcuts reach the person: held by this program (X key grabs), or bound
// by the desktop itself (the XDG desktop portal's GlobalShortcuts), which lets the person choose
// the keys in its own dialog and tells what it assigned.
struct GlobalHotkeyBinding {
    enum class Kind {
        // Held by this program; they work whichever window has the focus (an X11 session).
        grabbed,
        // Held by this program, but a Wayland desktop lets them work only while a window of an
        // X11 program (XWayland) has the focus.
        grabbedForXWindows,
        // Bound by the desktop: the combination registered is only a suggestion.
        desktop,
    };

    Kind kind = Kind::grabbed;
    // With the desktop: whether it can show its own dialog for changing the keys.
    bool desktopCanConfigure = false;
    // With the desktop: the keys it assigned to each shortcut, by the shortcut's name ("toggle"),
    // as the desktop words them ("Ctrl+Alt+Space"); an empty text where it assigned none.
    std::map<std::string, std::string> triggers;

    bool operator==(const GlobalHotkeyBinding&) const = default;
};
