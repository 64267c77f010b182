#pragma once

#include "linux/PanelWindowCompositor.h"

// The panel window under a plain X window manager, and the X part of the compositors of
// Wayland sessions: the window manager moves the window back to its frame when asked, and
// activates a window (the one that had the focus, or the panel) as a pager asks it to; where
// none is known, the X focus goes to the window under the pointer. On Wayland (`onWayland`)
// that is no way back to a native window: the panel then takes no keyboard from one. The
// requests go through Qt's connection, in order with Qt's own.
class X11PanelCompositor final : public PanelWindowCompositor {
public:
    X11PanelCompositor(xcb_connection_t* connection, xcb_window_t window, bool onWayland);

    void prepareMapping(const QRect&) override {}
    void moveToFrame(const QRect& frame) override;
    void handFocusBack(xcb_window_t previous) override;
    // Its hand-backs are done once asked.
    void dropFocusHandBack() override {}
    bool canHandFocusBack(xcb_window_t previous) const override;
    void takeFocus() override;

private:
    xcb_atom_t activeWindowAtom();
    // Asks the window manager to activate `target`, as a pager asks, which window managers
    // grant without weighing focus stealing.
    void activate(xcb_window_t target);

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_atom_t activeWindow_ = XCB_NONE;
    bool onWayland_;
};
