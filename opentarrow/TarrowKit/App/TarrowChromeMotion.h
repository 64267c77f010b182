#pragma once

#include "TarrowAnimation/TarrowAnimation.h"

// The chrome's five animations: the switch between home and settings, the top bar's leading
// cluster going back and reacting to hover, the status banner, and the breadcrumb.
struct TarrowChromeMotion {
    TarrowAnimation viewModeChange = TarrowAnimation::spring(0.38, 0.84);
    TarrowAnimation leadingClusterBack = TarrowAnimation::spring(0.34, 0.85);
    TarrowAnimation leadingClusterHover = TarrowAnimation::spring(0.26, 0.82);
    TarrowAnimation statusBanner = TarrowAnimation::spring(0.34, 0.86);
    TarrowAnimation breadcrumb = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.18);

    static const TarrowChromeMotion& default_()
    {
        static const TarrowChromeMotion value{};
        return value;
    }

    bool operator==(const TarrowChromeMotion&) const = default;
};
