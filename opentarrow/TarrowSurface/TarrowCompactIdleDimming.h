#pragma once

#include "TarrowAnimation/TarrowAnimation.h"

#include <cmath>

// How the compact content fades while the compact panel sees no activity, and comes back.
struct TarrowCompactIdleDimming {
    // Seconds without activity, while compact, before the content dims; below zero dims at once.
    double delay;
    // Opacity of the dimmed content; not finite, or 1 or more, switches dimming off.
    double dimmedOpacity;
    TarrowAnimation dimAnimation;
    TarrowAnimation restoreAnimation;

    TarrowCompactIdleDimming(double delay, double dimmedOpacity, TarrowAnimation dimAnimation,
                             TarrowAnimation restoreAnimation)
        : delay(delay), dimmedOpacity(dimmedOpacity), dimAnimation(dimAnimation), restoreAnimation(restoreAnimation)
    {
    }

    static TarrowCompactIdleDimming standard()
    {
        return {10, 0.55, TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeInOut, 0.7),
                TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.15)};
    }

    // Whether this configuration dims at all.
    bool dimsContent() const { return std::isfinite(dimmedOpacity) && dimmedOpacity < 1; }

    bool operator==(const TarrowCompactIdleDimming&) const = default;
};
