/*
 * Each call makes a new X11 panel window that the caller owns.
 */
#include "linux/X11TarrowPanelWindowFactory.h"

#include "linux/X11TarrowPanelWindow.h"

std::unique_ptr<TarrowPanelWindow> X11TarrowPanelWindowFactory::makeWindow(const TarrowPanelWindowSetup& setup)
{
    return std::make_unique<X11TarrowPanelWindow>(setup);
}
