#pragma once

#include "TarrowKit/TarrowAppearance.h"

#include <QRegion>

#include <optional>

class QWindow;

// One panel window, as the surface controller drives it: a borderless window over the top
// half of a screen that stays above other windows and on every desktop, shows without
// taking focus and takes it when clicked, and passes clicks outside its interactive region
// to the windows below. Closing it, or destroying the object, removes it. Main thread only.
class TarrowPanelWindow {
public:
    virtual ~TarrowPanelWindow() = default;

    // Shows the window above other windows without giving it the keyboard focus.
    virtual void orderFront() = 0;
    // The opacity of everything the window shows, 0 to 1.
    virtual void setContentOpacity(double opacity) = 0;
    // Absent: the desktop's palette.
    virtual void setAppearance(std::optional<TarrowAppearance> appearance) = 0;
    // In window coordinates: where the window takes the pointer (clicks elsewhere reach the
    // windows below; empty: nowhere), and where it draws anything (the window may be cut to
    // it where nothing blends its clear parts with the windows below).
    virtual void setRegions(const QRegion& interactive, const QRegion& drawn) = 0;
    // The native window, for event monitors; may be null (windows of tests).
    virtual QWindow* windowHandle() = 0;
    // When the window holds the keyboard focus, gives it back to the window that had it before.
    virtual void releaseFocus() = 0;
    // Gives the window the keyboard focus, as the person asked for the panel; `releaseFocus`
    // gives it back. Where it could not go back to the window that has it now, the window does
    // not take it: whether it asked for it.
    virtual bool takeFocus() = 0;
    virtual void close() = 0;
};
