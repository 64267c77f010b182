#pragma once

#include "DoubleCopyKit/DesktopApplications.h"
#include "linux/DesktopEntryIndex.h"

#include <xcb/xcb.h>

class XcbConnection;

// The applications of an X11 session: the active window as the window manager
// announces it (_NET_ACTIVE_WINDOW), named by its WM_CLASS and process through the
// desktop entries. Main thread only.
class X11DesktopApplications final : public DesktopApplications {
public:
    X11DesktopApplications(XcbConnection& connection, DesktopEntryIndex index);

    // The active window's application: its desktop entry's id and name, or without an
    // entry just the window's class as the name.
    std::optional<Application> frontmost() override;
    std::optional<std::string> name(const std::string& identifier) override;

private:
    std::optional<xcb_window_t> activeWindow();

    XcbConnection& connection_;
    DesktopEntryIndex index_;
};
