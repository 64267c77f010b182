/*
 * Passes every new window the Wayland flag and compositor maker kept since construction; the
 * default constructor delegates with false and a maker of `X11PanelCompositor`.
 */
#include "linux/x11/X11TarrowPanelWindowFactory.h"

#include "linux/x11/X11PanelCompositor.h"
#include "linux/x11/X11TarrowPanelWindow.h"

#include <utility>

X11TarrowPanelWindowFactory::X11TarrowPanelWindowFactory()
    : X11TarrowPanelWindowFactory(false, [](xcb_connection_t* connection, xcb_window_t window) {
          return std::make_unique<X11PanelCompositor>(connection, window, false);
      })
{
}

X11TarrowPanelWindowFactory::X11TarrowPanelWindowFactory(bool onWayland, PanelWindowCompositor::Maker makeCompositor)
    : onWayland_(onWayland), makeCompositor_(std::move(makeCompositor))
{
}

std::unique_ptr<TarrowPanelWindow> X11TarrowPanelWindowFactory::makeWindow(const TarrowPanelWindowSetup& setup)
{
    // The maker is passed on without being moved, so it still serves later calls.
    return std::make_unique<X11TarrowPanelWindow>(setup, onWayland_, makeCompositor_);
}
