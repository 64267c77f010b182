#pragma once

#include "TarrowKit/App/TarrowAppearancePreferences.h"
#include "TarrowKit/App/TarrowEscapeBehavior.h"
#include "TarrowKit/TarrowAppearance.h"
#include "TarrowKit/TarrowBackdrop.h"
#include "TarrowSurface/TarrowCompactIdleDimming.h"
#include "TarrowSurface/TarrowHoverBehavior.h"

#include <functional>
#include <optional>

// How the chrome behaves: hover handling, the launch shimmer, Escape, idle dimming of the
// compact panel, and an optional replacement of the backdrop mapping (given the appearance,
// the colour scheme in effect and whether transparency is reduced).
struct TarrowChromeBehavior {
    using BackdropMapping =
        std::function<TarrowBackdrop(const TarrowAppearancePreferences&, TarrowAppearance, bool reduceTransparency)>;

    TarrowHoverBehavior hoverBehavior{};
    bool showsLaunchShimmer = true;
    TarrowEscapeBehavior escapeBehavior = TarrowEscapeBehavior::compact;
    std::optional<TarrowCompactIdleDimming> compactIdleDimming;
    BackdropMapping backdrop;

    static const TarrowChromeBehavior& default_()
    {
        static const TarrowChromeBehavior value{};
        return value;
    }
};
