/*
 * Checks that WAYLAND_DISPLAY or XDG_SESSION_TYPE is each enough to recognise a Wayland session,
 * with a made-up environment in place of the process's own.
 */
#include "linux/desktop/DesktopSession.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(DesktopSession, IsWaylandWhenEitherTheDisplayOrTheSessionTypeSaysSo)
{
    // Starts empty, and each step builds on the variables the previous ones left.
    QProcessEnvironment environment;
    EXPECT_FALSE(DesktopSession::isWayland(environment));
    environment.insert("XDG_SESSION_TYPE", "x11");
    EXPECT_FALSE(DesktopSession::isWayland(environment));
    environment.insert("WAYLAND_DISPLAY", "wayland-1");
    EXPECT_TRUE(DesktopSession::isWayland(environment));
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("XDG_SESSION_TYPE", "wayland");
    EXPECT_TRUE(DesktopSession::isWayland(environment));
    environment.insert("WAYLAND_DISPLAY", "");
    EXPECT_TRUE(DesktopSession::isWayland(environment));
}

} // namespace
