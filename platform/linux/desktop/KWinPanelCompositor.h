#pragma once

#include "linux/PanelWindowCompositor.h"

#include <QObject>

#include <memory>

// The panel window on KWin (through XWayland). KWin places the window where it asks and leaves
// the focus alone when it maps, as a plain X window manager does, and activates an X window as
// one does. An X window cannot ask it to activate a native one: there a script run in KWin
// activates the topmost other window (KWin raises the window it activates, so that is the one
// that had the focus). Where KWin takes no script, the X focus is let go, as on Mutter. Each
// is `x11`'s but the script. The panel takes the keyboard as an X window asks for it, which
// KWin grants to a pager's request.
class KWinPanelCompositor final : public PanelWindowCompositor {
public:
    KWinPanelCompositor(xcb_window_t window, std::unique_ptr<PanelWindowCompositor> x11);

    void prepareMapping(const QRect& frame) override { x11_->prepareMapping(frame); }
    void moveToFrame(const QRect& frame) override { x11_->moveToFrame(frame); }
    void handFocusBack(xcb_window_t previous) override;
    void dropFocusHandBack() override;
    // The script finds the window to go back to.
    bool canHandFocusBack(xcb_window_t) const override { return true; }
    void takeFocus() override { x11_->takeFocus(); }

private:
    xcb_window_t window_;
    std::unique_ptr<PanelWindowCompositor> x11_;
    // The script run under way answers to this object; dropping the run replaces it.
    std::unique_ptr<QObject> handBack_;
};
