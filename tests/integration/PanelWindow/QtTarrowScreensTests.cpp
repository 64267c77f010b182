/*
 * Checks that the reported screen follows the space left for windows while its full frame stays
 * put. The test reads the untouched screen first and subscribes to changes. Only then does it map
 * a dock over its own X connection, so the reservation arrives as a change.
 */
#include "linux/qt/QtTarrowScreens.h"
#include "linux/x11/XcbConnection.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QCoreApplication>

#include <cstdint>

namespace {

// A dock along the top edge that reserves `height` pixels of the screen for itself.
xcb_window_t mapTopDock(XcbConnection& x, std::uint32_t height)
{
    auto* connection = x.get();
    const xcb_window_t dock = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, dock, x.rootWindow(), 0, 0, x.screen()->width_in_pixels, height,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t dockType = x.atom("_NET_WM_WINDOW_TYPE_DOCK");
    // The type and strut are set before mapping, so they are already there when the window manager
    // first handles the dock.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, dock, x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &dockType);
    // Third is the top reservation, and the tenth its inclusive last column: 1280 pixels wide
    // gives 0 to 1279.
    const std::uint32_t strut[] = {0, 0, height, 0, 0, 0, 0, 0, 0, x.screen()->width_in_pixels - 1u, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, dock, x.atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                        12, strut);
    xcb_map_window(connection, dock);
    // xcb buffers requests; unflushed, the dock might never appear while the test waits.
    x.flush();
    return dock;
}

TEST(QtTarrowScreensTest, ReportsTheScreenAndFollowsTheRoomWindowsMayUse)
{
    if (const char* wm = std::getenv("WINDOW_MANAGER"); wm && std::string(wm) == "fluxbox") {
        GTEST_SKIP() << "under fluxbox the room a dock window reserves does not reach the screen's available area";
    }
    QtTarrowScreens screens;
    ASSERT_EQ(screens.screens().size(), 1u);
    const std::optional<TarrowScreen> screen = screens.mainScreen();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->name.isEmpty());
    EXPECT_EQ(screen->frame, QRect(0, 0, 1280, 800));
    EXPECT_EQ(screen->visibleFrame, screen->frame);
    EXPECT_FALSE(screen->hasNotch());
    int changes = 0;
    // Declared after the counter its callback captures, so it is destroyed first.
    const Subscription subscription = screens.observeParameterChanges([&] { ++changes; });

    XcbConnection x;
    const xcb_window_t dock = mapTopDock(x, 30);

    // A notification alone could precede the final area, so both must hold: 800 - 30 leaves 770.
    EXPECT_TRUE(waitUntil([&] { return changes > 0 && screens.mainScreen()->visibleFrame == QRect(0, 30, 1280, 770); }))
        << "changes seen: " << changes;
    EXPECT_EQ(screens.mainScreen()->frame, QRect(0, 0, 1280, 800));
    xcb_destroy_window(x.get(), dock);
    x.flush();
}

} // namespace
