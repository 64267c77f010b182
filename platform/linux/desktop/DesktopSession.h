#pragma once

class QProcessEnvironment;

// What the desktop session Orvane runs in is, as its environment tells.
namespace DesktopSession {

// A Wayland session, where Orvane draws through XWayland: WAYLAND_DISPLAY set, or
// XDG_SESSION_TYPE "wayland".
bool isWayland(const QProcessEnvironment& environment);

} // namespace DesktopSession
