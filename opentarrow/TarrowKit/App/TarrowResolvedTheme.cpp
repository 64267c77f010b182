/*
 * Derives a theme by picking light or dark, then a fill opacity, then tinting white or black for
 * each role. The live theme feeds current preferences and desktop settings into the same resolve()
 * as the fixed default, so both follow one set of rules.
 */
#include "TarrowKit/App/TarrowResolvedTheme.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"

namespace {

// White on dark and black on light, so only the opacity sets how strongly a role stands out.
QColor tone(bool dark, float opacity)
{
    return dark ? QColor::fromRgbF(1, 1, 1, opacity) : QColor::fromRgbF(0, 0, 0, opacity);
}

} // namespace

TarrowResolvedTheme TarrowResolvedTheme::resolve(const TarrowAppearancePreferences& preferences,
                                                 TarrowAppearance effectiveColorScheme, bool reduceTransparency)
{
    const bool dark = preferences.effectiveColorScheme(effectiveColorScheme) == TarrowAppearance::dark;
    float fill = 0;
    // The solid style is tested first, so reduced transparency has no effect on it. For other
    // styles on dark, reducing transparency raises the fill from 0.055 to 0.12.
    if (preferences.surfaceStyle == TarrowSurfaceStyle::solid) {
        fill = dark ? 0.07f : 0.045f;
    } else if (reduceTransparency) {
        fill = dark ? 0.12f : 0.055f;
    } else {
        fill = dark ? 0.055f : 0.03f;
    }
    // Label opacities fall from 0.95 to 0.34 on dark and from 0.88 to 0.32 on light, keeping the
    // four ranks in order.
    return TarrowResolvedTheme{
        .primaryLabel = tone(dark, dark ? 0.95f : 0.88f),
        .secondaryLabel = tone(dark, dark ? 0.62f : 0.55f),
        .tertiaryLabel = tone(dark, dark ? 0.46f : 0.42f),
        .quaternaryLabel = tone(dark, dark ? 0.34f : 0.32f),
        .subtleFill = tone(dark, fill),
        .subtleStroke = tone(dark, dark ? 0.14f : 0.09f),
        .headerInactiveIcon = tone(dark, dark ? 0.42f : 0.38f),
        .accent = color(preferences.accentPreset, TarrowSystemAppearance::shared().accentColor()),
        .fontDesign = TarrowFontDesign::default_,
    };
}

TarrowResolvedTheme TarrowResolvedTheme::live(const AppState& appState)
{
    const TarrowSystemAppearance& system = TarrowSystemAppearance::shared();
    const TarrowAppearancePreferences& preferences = appState.appearancePreferences();
    return resolve(preferences, preferences.effectiveColorScheme(system.colorScheme()), system.reduceTransparency());
}

const TarrowResolvedTheme& TarrowResolvedTheme::environmentDefault()
{
    // Resolved once, on first use, so later desktop changes do not alter it.
    static const TarrowResolvedTheme theme =
        resolve(TarrowAppearancePreferences::default_(), TarrowAppearance::dark, false);
    return theme;
}
