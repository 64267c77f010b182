/*
 * Declares the `TarrowPanelWindowFactory` whose product is an X11 window, handed over with its
 * ownership.
 */
#pragma once

#include "TarrowSurface/TarrowPanelWindowFactory.h"

// Builds `X11TarrowPanelWindow`s. Main thread only.
class X11TarrowPanelWindowFactory final : public TarrowPanelWindowFactory {
public:
    std::unique_ptr<TarrowPanelWindow> makeWindow(const TarrowPanelWindowSetup& setup) override;
};
