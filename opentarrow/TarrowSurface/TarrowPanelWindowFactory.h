#pragma once

#include "TarrowSurface/TarrowPanelWindow.h"
#include "TarrowSurface/TarrowPanelWindowSetup.h"

#include <memory>

// Builds the panel windows of a surface: the desktop's own on a real display, fakes in tests.
class TarrowPanelWindowFactory {
public:
    virtual ~TarrowPanelWindowFactory() = default;

    // The window is built hidden with content opacity 1 and an empty interactive region.
    virtual std::unique_ptr<TarrowPanelWindow> makeWindow(const TarrowPanelWindowSetup& setup) = 0;
};
