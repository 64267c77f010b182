#pragma once

#include <string>

// What the setup and settings windows say of a shortcut the desktop binds, or that Orvane can
// grab only for X11 apps: there, the command a person binds to a key instead, in running text
// "orvane --toggle-panel" kept on one line (a no-break space, and word joiners after the
// hyphens, which a wrapped label would otherwise break after).
namespace DesktopShortcutText {

constexpr const char* command = "orvane --toggle-panel";

// The command as it is shown, unbroken.
std::string shown();
// Where the shortcut works only while an X11 app is in front: which command to bind instead.
// `goal` completes "To … in every app," ("use it", "open Orvane from").
std::string bindInstead(const std::string& goal);
// Where the desktop binds the shortcut: who changes it, and where.
std::string setByDesktop(bool desktopCanConfigure);

} // namespace DesktopShortcutText
