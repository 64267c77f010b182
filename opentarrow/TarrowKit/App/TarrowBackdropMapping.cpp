/*
 * Picks one of three backdrops from the surface style: a solid fill, a vibrancy material or tinted
 * glass. The colour scheme decides between black and white tint and sets the opacity factors,
 * which the clamped strength then scales.
 */
#include "TarrowKit/App/TarrowBackdropMapping.h"

#include <algorithm>
#include <cmath>

namespace TarrowBackdropMapping {

TarrowBackdrop notchBackdrop(const TarrowAppearancePreferences& preferences, TarrowAppearance effectiveColorScheme,
                             bool reduceTransparency)
{
    // The palette's own scheme wins over the argument, so passing an already resolved scheme gives
    // the same answer.
    const bool dark = preferences.effectiveColorScheme(effectiveColorScheme) == TarrowAppearance::dark;
    const QColor tint = dark ? QColor::fromRgbF(0, 0, 0) : QColor::fromRgbF(1, 1, 1);
    // Tested before the styles, so reduced transparency overrides both see-through ones.
    if (preferences.surfaceStyle == TarrowSurfaceStyle::solid || reduceTransparency) {
        return TarrowBackdrop{TarrowBackdrop::Solid{tint}};
    }
    // A strength that is not a number counts as the weakest.
    const double strength =
        std::isnan(preferences.backdropStrength) ? 0.15 : std::clamp(preferences.backdropStrength, 0.15, 1.0);
    // At strength 0.5 the darkening is 0.26 in dark and 0.05 in light.
    if (preferences.surfaceStyle == TarrowSurfaceStyle::translucent) {
        return TarrowBackdrop{TarrowBackdrop::Vibrancy{
            .material = TarrowBackdrop::Material::sidebar,
            .blendingMode = TarrowBackdrop::BlendingMode::behindWindow,
            .darkenOpacity = strength * (dark ? 0.52 : 0.1),
        }};
    }
    // Dark at full strength shades from 0.22 at the top to 0.088 at the bottom.
    const double gradientOpacity = strength * (dark ? 0.22 : 0.38);
    QColor top = tint;
    top.setAlphaF(static_cast<float>(gradientOpacity));
    QColor bottom = tint;
    bottom.setAlphaF(static_cast<float>(gradientOpacity * 0.4));
    return TarrowBackdrop{TarrowBackdrop::LiquidGlass{
        .tint = tint,
        .tintStrength = strength * (dark ? 0.3 : 0.42),
        .highlightStrength = 0.6,
        .shading = TarrowBackdrop::LiquidGlass::Shading{{{0.0, top}, {1.0, bottom}}, QPointF(0.5, 0), QPointF(0.5, 1)},
    }};
}

} // namespace TarrowBackdropMapping
