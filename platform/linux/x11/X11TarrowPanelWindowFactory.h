#pragma once

#include "TarrowSurface/TarrowPanelWindowFactory.h"
#include "linux/PanelWindowCompositor.h"

// Builds `X11TarrowPanelWindow`s, each with the compositor `makeCompositor` makes for it; by
// default on a plain X server, under an X window manager. Main thread only.
class X11TarrowPanelWindowFactory final : public TarrowPanelWindowFactory {
public:
    X11TarrowPanelWindowFactory();
    // `onWayland`: the X server is a Wayland compositor's XWayland.
    X11TarrowPanelWindowFactory(bool onWayland, PanelWindowCompositor::Maker makeCompositor);

    std::unique_ptr<TarrowPanelWindow> makeWindow(const TarrowPanelWindowSetup& setup) override;

private:
    bool onWayland_;
    PanelWindowCompositor::Maker makeCompositor_;
};
