#pragma once

#include "TarrowSurface/TarrowPanel.h"
#include "TarrowSurface/TarrowPanelWindow.h"
#include "TarrowSurface/TarrowPanelWindowSetup.h"
#include "linux/PanelWindowCompositor.h"

#include <xcb/xcb.h>

#include <QPointer>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <memory>
#include <vector>

// The panel window on an X11 desktop: a `TarrowPanel` at the setup's frame, on every
// desktop, kept out of the taskbar and the pager and above other windows (as a notification,
// the type window managers keep above full-screen windows). The interactive region becomes
// the input shape of the window and of the frame a window manager puts around it, so clicks
// outside it reach the windows below; without a compositing manager the drawn region also
// becomes the bounding shape, since the clear parts would otherwise show black.
// Window managers that place new windows themselves (cascading, smart placement) are
// overruled: the window goes back to its frame whenever it lands elsewhere. Showing never
// takes the keyboard focus: when a window manager focuses the new window without a click
// on it, the focus goes back to the window that had it. A click on the window focuses it, as
// does the panel asking for it (`takeFocus`), until the panel collapses or hides: then the
// focus goes back too. Placing the window before
// it maps, moving it back and handing the focus back are the compositor's part
// (`PanelWindowCompositor`): each compositor does them its own way.
// On XWayland the compositor also takes the pointer from the window while it rests there (sway
// does, around a change of the keyboard focus) and gives it back a moment later: such a Leave is
// held back from Qt until the pointer shows where it is (`PointerCrossingWatcher`), so that it
// does not end the panel's hover.
// The window belongs to Qt's own X connection, so the shapes and properties go through that
// connection, in order with Qt's own requests. On a platform other than xcb (offscreen
// tests) the X parts do nothing. Main thread only.
class X11TarrowPanelWindow final : public TarrowPanelWindow {
public:
    // `onWayland`: the X server is a Wayland compositor's XWayland, where windows without an X
    // window may have the focus. `makeCompositor` makes the window's compositor once the X
    // window exists.
    X11TarrowPanelWindow(const TarrowPanelWindowSetup& setup, bool onWayland,
                         const PanelWindowCompositor::Maker& makeCompositor);
    ~X11TarrowPanelWindow() override;
    X11TarrowPanelWindow(const X11TarrowPanelWindow&) = delete;
    X11TarrowPanelWindow& operator=(const X11TarrowPanelWindow&) = delete;

    void orderFront() override;
    void setContentOpacity(double opacity) override;
    void setAppearance(std::optional<TarrowAppearance> appearance) override;
    void setRegions(const QRegion& interactive, const QRegion& drawn) override;
    QWindow* windowHandle() override;
    void releaseFocus() override;
    bool takeFocus() override;
    void close() override;

private:
    struct Atoms {
        xcb_atom_t desktop = XCB_NONE;
        xcb_atom_t state = XCB_NONE;
        xcb_atom_t sticky = XCB_NONE;
        xcb_atom_t skipTaskbar = XCB_NONE;
        xcb_atom_t skipPager = XCB_NONE;
        xcb_atom_t compositingManager = XCB_NONE;
        xcb_atom_t windowType = XCB_NONE;
        xcb_atom_t notificationType = XCB_NONE;
        xcb_atom_t utilityType = XCB_NONE;
        xcb_atom_t activeWindow = XCB_NONE;
    };

    class WindowWatcher;
    class ActiveWindowWatcher;
    class PointerCrossingWatcher;

    // Set anew before every mapping: the window manager removes them when the window is
    // withdrawn.
    void setDesktopPropertiesBeforeMapping();
    // Looks up what the shapes depend on beyond the region: whether a compositing manager
    // runs, and the frames a window manager put around the window. Done when the window comes
    // to be exposed, not for every change of the region, which follows the chrome's animation.
    void refreshSurroundings();
    // Whether a compositing manager runs (one round trip), looked up at every exposure: one
    // may start while the panel is shown.
    void refreshCompositing();
    void applyInteractiveRegion();
    bool isCompositingManagerRunning() const;
    // Moves the window back to its frame when the window manager put it elsewhere.
    void keepOnFrame();
    // The frame in the X server's pixels.
    QRect nativeFrame() const;
    // The window manager focused the window: unless a click on it did, the focus goes back.
    void noteFocusTaken();
    xcb_window_t activeWindow() const;
    void noteActiveWindowChanged();
    bool isPointerButtonDown() const;

    QPointer<TarrowPanel> panel_;
    std::unique_ptr<WindowWatcher> windowWatcher_;
    std::unique_ptr<ActiveWindowWatcher> activeWindowWatcher_;
    // On XWayland only.
    std::unique_ptr<PointerCrossingWatcher> pointerCrossingWatcher_;
    QRect frame_;
    QRegion interactiveRegion_;
    QRegion drawnRegion_;
    // Moves back to the frame since the last mapping: a window manager that insists wins.
    int placementCorrections_ = 0;
    // The window that had the focus before the panel: the one active when the panel was
    // mapped, then the last other window the window manager made active. On Wayland none
    // stands for a native window.
    xcb_window_t focusBeforeShow_ = XCB_NONE;
    // Runs on XWayland.
    bool onWayland_ = false;
    // A mouse button went down on the panel since it last lost the focus.
    bool pressedSinceFocusOut_ = false;
    // The panel asked for the focus since it last lost it.
    bool focusAskedSinceFocusOut_ = false;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    bool hasShapeExtension_ = false;
    Atoms atoms_;
    bool isCompositing_ = false;
    // The window manager's frames around the window, innermost first, with the window's
    // place in each.
    std::vector<std::pair<xcb_window_t, QPoint>> frames_;
    // Only with an X connection.
    std::unique_ptr<PanelWindowCompositor> compositor_;
};
