#pragma once

#include "linux/PanelWindowCompositor.h"
#include "linux/desktop/SwayCommands.h"

#include <cstdint>
#include <memory>

// The panel window in a sway session (through XWayland). sway neither honours a managed
// window's place nor spares the focus when one maps: before the window first maps, sway's own
// rules place it at its frame, keep it on every workspace and leave it unfocused; sway answers
// the window's own request to move by centring it again, so it is moved by sway's command. The
// keyboard goes back to the window sway's focus history names, X or native, and the panel takes
// it by sway's command (sway does not follow an X window's request to be activated). Once the
// channel to sway has ended, `x11` does each.
class SwayPanelCompositor final : public PanelWindowCompositor {
public:
    SwayPanelCompositor(std::unique_ptr<SwayCommands> sway, xcb_window_t window,
                        std::unique_ptr<PanelWindowCompositor> x11);

    void prepareMapping(const QRect& frame) override;
    void moveToFrame(const QRect& frame) override;
    void handFocusBack(xcb_window_t previous) override;
    void dropFocusHandBack() override;
    bool canHandFocusBack(xcb_window_t previous) const override;
    void takeFocus() override;

private:
    std::unique_ptr<SwayCommands> sway_;
    xcb_window_t window_;
    std::unique_ptr<PanelWindowCompositor> x11_;
    bool rulesSet_ = false;
    // Counts the hand-backs begun and dropped: an answer for an earlier one does nothing.
    std::uint64_t handBacks_ = 0;
};
