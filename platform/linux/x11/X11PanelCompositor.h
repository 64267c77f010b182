#pragma once

#include "linux/PanelWindowCompositor.h"

// The panel window under a plain X window manager, and under Mutter, which offers no call
// that focuses a native window: the window manager moves the window back to its frame when
// asked, and activates the window that had the focus as a pager asks it to; where none is
// known, the X focus goes to the window under the pointer. The requests go through Qt's
// connection, in order with Qt's own.
class X11PanelCompositor final : public PanelWindowCompositor {
public:
    X11PanelCompositor(xcb_connection_t* connection, xcb_window_t window);

    void prepareMapping(const QRect&) override {}
    void moveToFrame(const QRect& frame) override;
    void handFocusBack(xcb_window_t previous) override;
    // Its hand-backs are done once asked.
    void dropFocusHandBack() override {}

private:
    xcb_atom_t activeWindowAtom();

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_atom_t activeWindow_ = XCB_NONE;
};
