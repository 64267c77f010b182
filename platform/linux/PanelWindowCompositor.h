#pragma once

#include <xcb/xcb.h>

#include <QRect>

#include <functional>
#include <memory>

// What the panel window needs of the compositor or window manager that shows it, for one
// window: where it must learn the window's place before mapping it, how the window goes back
// to its frame, and how the keyboard goes back to what had it. Frames are in the X server's
// pixels. Main thread only.
class PanelWindowCompositor {
public:
    // Makes the compositor of the X window `window`, on Qt's X connection `connection`.
    using Maker =
        std::function<std::unique_ptr<PanelWindowCompositor>(xcb_connection_t* connection, xcb_window_t window)>;

    virtual ~PanelWindowCompositor() = default;

    // Before each mapping of the window, which is to show at `frame`.
    virtual void prepareMapping(const QRect& frame) = 0;
    // The window landed away from `frame`: moves it there.
    virtual void moveToFrame(const QRect& frame) = 0;
    // Gives the keyboard back from the focused panel: to `previous`, the X window active
    // before the panel, or, with XCB_NONE, to the window the compositor knows had it (on
    // Wayland, a native one), else to none. An earlier hand-back still under way is dropped.
    virtual void handFocusBack(xcb_window_t previous) = 0;
    // The panel was shown or focused again: a hand-back still under way is dropped, and an
    // answer that comes for it does nothing.
    virtual void dropFocusHandBack() = 0;
    // Whether `handFocusBack(previous)` would give the keyboard to the window that has it now:
    // only then may the panel take it.
    virtual bool canHandFocusBack(xcb_window_t previous) const = 0;
    // Gives the panel's window the keyboard, as the person asked for the panel.
    virtual void takeFocus() = 0;
};
