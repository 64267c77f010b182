#pragma once

#include "TarrowAnimation/TarrowAnimation.h"
#include "TarrowKit/TarrowTransitionConfiguration.h"
#include "TarrowSurface/TarrowEdgeInsets.h"

// The host's corner radii and margins of the expanded chrome.
struct TarrowStyle {
    // The expanded notch chrome's top flare.
    double topCornerRadius = 15;
    // The expanded chrome's bottom corners (all four corners when floating).
    double bottomCornerRadius = 20;
    // Margins between the chrome's content area and the expanded content.
    TarrowEdgeInsets expandedContentInsets = standardExpandedContentInsets();

    static constexpr TarrowEdgeInsets standardExpandedContentInsets() { return {0, 8, 8, 8}; }
    static TarrowStyle standard() { return {}; }

    // The springs of the surface's transitions, the same for every style: the transition
    // configuration's fallbacks.
    static TarrowAnimation openingAnimation() { return TarrowTransitionConfiguration::fallbackOpeningAnimation(); }
    static TarrowAnimation closingAnimation() { return TarrowTransitionConfiguration::fallbackClosingAnimation(); }
    static TarrowAnimation conversionAnimation()
    {
        return TarrowTransitionConfiguration::fallbackConversionAnimation();
    }

    bool operator==(const TarrowStyle&) const = default;
};
