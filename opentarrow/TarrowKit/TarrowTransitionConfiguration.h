#pragma once

#include "TarrowAnimation/TarrowAnimation.h"

#include <optional>

// How the surface animates and times its transitions. Absent values take the fallbacks below;
// the settle waits depend only on animationDuration, never on the animations in use.
struct TarrowTransitionConfiguration {
    // A transition that builds a new window.
    std::optional<TarrowAnimation> openingAnimation;
    // Every change to hidden, the hide before a conversion included.
    std::optional<TarrowAnimation> closingAnimation;
    // A change between compact and expanded on a live window.
    std::optional<TarrowAnimation> conversionAnimation;
    // When false, an expand or compact request on a live window on the same screen first hides
    // the chrome and then converts; when true it converts directly.
    bool skipIntermediateHides = false;
    // Base of the settle waits, in seconds.
    std::optional<double> animationDuration;
    // Length of the layout grace after the expanded content changes size, in seconds; zero or
    // less switches the grace off.
    std::optional<double> layoutGraceDuration;

    static constexpr double defaultAnimationDuration = 0.4;
    static constexpr double defaultLayoutGraceDuration = 0.6;
    // The panel window's fade in and out, which an opening also waits out.
    static constexpr double fadeDuration = 0.15;

    // The animation duration, or its default; zero or less (or not a number) gives 0, and
    // anything longer than TarrowWaitDuration's longest wait (infinity included) gives that.
    double settleAnimationDuration() const;
    // How long an opening settles: the animation duration and the window's fade-in.
    double openSettleDuration() const;
    // How long a change between compact and expanded settles.
    double conversionSettleDuration() const;
    // How long the chrome stays hidden before the window fades out or a conversion continues.
    double intermediateHideDuration() const;
    // The layout grace duration, or its default, bounded as the animation duration is.
    double effectiveLayoutGraceDuration() const;

    TarrowAnimation effectiveOpeningAnimation() const;
    TarrowAnimation effectiveClosingAnimation() const;
    TarrowAnimation effectiveConversionAnimation() const;

    // The springs used when the configuration names no animation.
    static TarrowAnimation fallbackOpeningAnimation() { return TarrowAnimation::spring(0.4, 0.7, 0); }
    static TarrowAnimation fallbackClosingAnimation() { return TarrowAnimation::spring(0.4, 1.0, 0); }
    static TarrowAnimation fallbackConversionAnimation() { return TarrowAnimation::spring(0.4, 0.85, 0); }

    bool operator==(const TarrowTransitionConfiguration&) const = default;
};
