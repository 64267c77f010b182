#pragma once

#include "linux/PanelWindowCompositor.h"

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The panel window on Mutter (through XWayland). Mutter places the window where it asks and
// leaves the focus alone when it maps, and activates an X window as a pager asks, as a plain X
// window manager does: each is `x11`'s. Mutter has no call that focuses a native window, but
// when the X focus goes to the root window it focuses the topmost window that takes the focus,
// and the window it focused last is the topmost one, since it raises the window it focuses. So
// the keyboard goes back to a native window this way: the panel's window declines the focus
// for a moment (no input hint, no WM_TAKE_FOCUS), the X focus goes to the root window, and once
// Mutter has moved it on (or after `restoreDeadline`) the window takes the focus again. The
// window stays mapped throughout: the panel never leaves the screen.
class MutterPanelCompositor final : public PanelWindowCompositor {
public:
    // Longest a hand-back keeps the panel's window from taking the focus, should Mutter not move
    // the focus on.
    static constexpr std::chrono::milliseconds restoreDeadline{2000};

    MutterPanelCompositor(xcb_connection_t* connection, xcb_window_t window,
                          std::unique_ptr<PanelWindowCompositor> x11);
    ~MutterPanelCompositor() override;
    MutterPanelCompositor(const MutterPanelCompositor&) = delete;
    MutterPanelCompositor& operator=(const MutterPanelCompositor&) = delete;

    // Whether Mutter manages the X screen of `window` (it marks its check window with its version).
    static bool managesWindow(xcb_connection_t* connection, xcb_window_t window);

    void prepareMapping(const QRect& frame) override { x11_->prepareMapping(frame); }
    void moveToFrame(const QRect& frame) override { x11_->moveToFrame(frame); }
    void handFocusBack(xcb_window_t previous) override;
    // The panel's window takes the focus again at once.
    void dropFocusHandBack() override;
    // Mutter finds the window to go back to.
    bool canHandFocusBack(xcb_window_t) const override { return true; }
    void takeFocus() override;

private:
    // The window's focus properties as they were before a hand-back.
    struct FocusProperties {
        std::vector<std::uint32_t> hints;
        std::vector<xcb_atom_t> protocols;
    };

    bool internAtoms();
    xcb_window_t rootWindow();
    // Puts the window's focus properties back as they were.
    void restore();
    void watchFocus();

    xcb_connection_t* connection_;
    xcb_window_t window_;
    std::unique_ptr<PanelWindowCompositor> x11_;
    xcb_atom_t protocolsAtom_ = XCB_NONE;
    xcb_atom_t takeFocusAtom_ = XCB_NONE;
    xcb_window_t root_ = XCB_NONE;
    // Set while a hand-back keeps the window from taking the focus.
    std::optional<FocusProperties> declined_;
    QTimer watch_;
    QElapsedTimer declinedFor_;
};
