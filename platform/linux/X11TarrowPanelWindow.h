#pragma once

#include "TarrowSurface/TarrowPanel.h"
#include "TarrowSurface/TarrowPanelWindow.h"
#include "TarrowSurface/TarrowPanelWindowSetup.h"

#include <xcb/xcb.h>

#include <QPointer>
#include <QPoint>
#include <QRegion>

#include <memory>
#include <vector>

// The panel window on an X11 desktop: a `TarrowPanel` at the setup's frame, on every
// desktop, kept out of the taskbar and the pager and above other windows. The interactive
// region becomes the input shape of the window and of the frame a window manager puts
// around it, so clicks outside it reach the windows below; without a compositing manager it
// also becomes the bounding shape, since the transparent parts would otherwise show black.
// The window belongs to Qt's own X connection, so the shapes and properties go through that
// connection, in order with Qt's own requests. On a platform other than xcb (offscreen
// tests) the X parts do nothing. Main thread only.
class X11TarrowPanelWindow final : public TarrowPanelWindow {
public:
    explicit X11TarrowPanelWindow(const TarrowPanelWindowSetup& setup);
    ~X11TarrowPanelWindow() override;
    X11TarrowPanelWindow(const X11TarrowPanelWindow&) = delete;
    X11TarrowPanelWindow& operator=(const X11TarrowPanelWindow&) = delete;

    void orderFront() override;
    void setContentOpacity(double opacity) override;
    void setAppearance(std::optional<TarrowAppearance> appearance) override;
    void setInteractiveRegion(const QRegion& region) override;
    QWindow* windowHandle() override;
    void close() override;

private:
    struct Atoms {
        xcb_atom_t desktop = XCB_NONE;
        xcb_atom_t state = XCB_NONE;
        xcb_atom_t sticky = XCB_NONE;
        xcb_atom_t skipTaskbar = XCB_NONE;
        xcb_atom_t skipPager = XCB_NONE;
        xcb_atom_t compositingManager = XCB_NONE;
    };

    class ExposureWatcher;

    // Set anew before every mapping: the window manager removes them when the window is
    // withdrawn.
    void setDesktopPropertiesBeforeMapping();
    // Looks up what the shapes depend on beyond the region: whether a compositing manager
    // runs, and the frames a window manager put around the window. Done when the window is
    // exposed, not for every change of the region, which follows the chrome's animation.
    void refreshSurroundings();
    void applyInteractiveRegion();
    bool isCompositingManagerRunning() const;

    QPointer<TarrowPanel> panel_;
    std::unique_ptr<ExposureWatcher> exposureWatcher_;
    QRegion interactiveRegion_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    bool hasShapeExtension_ = false;
    Atoms atoms_;
    bool isCompositing_ = false;
    // The window manager's frames around the window, innermost first, with the window's
    // place in each.
    std::vector<std::pair<xcb_window_t, QPoint>> frames_;
};
