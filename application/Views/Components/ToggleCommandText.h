#pragma once

#include <string>

// The command a person binds to a key where Orvane cannot grab its shortcut, as the setup and
// settings windows show it in running text: "orvane --toggle-panel" kept on one line (a no-break
// space, and word joiners after the hyphens, which a wrapped label would otherwise break after).
namespace ToggleCommandText {

constexpr const char* command = "orvane --toggle-panel";

// The command as it is shown, unbroken.
std::string shown();
// Where the shortcut works only while an X11 app is in front: which command to bind instead.
// `goal` completes "To … in every app," ("use it", "open Orvane from").
std::string bindInstead(const std::string& goal);

} // namespace ToggleCommandText
