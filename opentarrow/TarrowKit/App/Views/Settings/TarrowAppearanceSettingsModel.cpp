/*
 * Holds the appearance editor's rules as free functions without widgets or stored state. It
 * decides which blocks appear, supplies their texts, makes changed copies of the preferences, and
 * converts between slider steps and strengths. The copies leave the caller's value untouched, so
 * nothing takes effect until the caller stores the result.
 */
#include "TarrowKit/App/Views/Settings/TarrowAppearanceSettingsModel.h"

#include <algorithm>
#include <cmath>

namespace TarrowAppearanceSettingsModel {

std::vector<Block> blocks(const std::set<TarrowBuiltInSettingsItem>& hiddenItems,
                          const TarrowAppearancePreferences& preferences)
{
    using Item = TarrowBuiltInSettingsItem;
    std::vector<Block> shown;
    // The order of the `add` calls below is the order of the returned list; hidden items are
    // dropped without leaving a gap.
    const auto add = [&](Item item, Block block) {
        if (!hiddenItems.contains(item)) {
            shown.push_back(block);
        }
    };
    add(Item::theme, Block::theme);
    add(Item::surface, Block::surface);
    add(Item::layout, Block::layout);
    add(Item::accent, Block::accent);
    // The strength needs two conditions: a surface other than solid, and an item that is not
    // hidden. With nothing hidden, solid yields four blocks and translucent five.
    if (preferences.surfaceStyle != TarrowSurfaceStyle::solid) {
        add(Item::backdropStrength, Block::strength);
    }
    return shown;
}

QStringList themeOptions()
{
    // A segment's position is its meaning: callers turn the picked index into an enumeration case,
    // so reordering these texts alone would make a segment write the wrong value.
    return {QStringLiteral("Match System"), QStringLiteral("Dark"), QStringLiteral("Light")};
}

QStringList surfaceOptions()
{
    return {QStringLiteral("Solid"), QStringLiteral("Translucent"), QStringLiteral("Liquid Glass")};
}

QStringList layoutOptions()
{
    // The attached layout is named as in the application's settings window: there is no notch.
    return {QStringLiteral("Auto"), QStringLiteral("Top edge"), QStringLiteral("Floating")};
}

QString surfaceDescription(TarrowSurfaceStyle style)
{
    switch (style) {
    case TarrowSurfaceStyle::solid:
        return QStringLiteral("Solid paints the chrome in one flat color — true black on dark, true white on light.");
    case TarrowSurfaceStyle::translucent:
        return QStringLiteral("Translucent shows the wallpaper through a frosted material.");
    case TarrowSurfaceStyle::liquidGlass:
        return QStringLiteral("Liquid Glass draws the chrome as tinted glass; Linux desktops lend no blur, so it shows "
                              "as a frosted tint.");
    }
    // Reached by a value outside the named cases alone; the caption is then empty.
    return {};
}

QString presentationDescription(TarrowPresentation presentation)
{
    switch (presentation) {
    case TarrowPresentation::auto_:
        return QStringLiteral("Auto uses the notch shape on a notched display and a floating panel on any other.");
    case TarrowPresentation::notch:
        return QStringLiteral("Notch always uses the notch shape, even on a display without one.");
    case TarrowPresentation::floating:
        return QStringLiteral("Floating always shows a free-standing panel at the top of the screen.");
    }
    return {};
}

QString strengthLabel(TarrowSurfaceStyle style)
{
    return style == TarrowSurfaceStyle::liquidGlass ? QStringLiteral("Glass strength")
                                                    : QStringLiteral("Translucency strength");
}

TarrowAppearancePreferences withPalette(TarrowAppearancePreferences preferences, TarrowChromePalette palette)
{
    // `preferences` is a by-value parameter, so this edits a copy and the other fields pass
    // through unchanged.
    preferences.chromePalette = palette;
    return preferences;
}

TarrowAppearancePreferences withSurface(TarrowAppearancePreferences preferences, TarrowSurfaceStyle style)
{
    preferences.surfaceStyle = style;
    return preferences;
}

TarrowAppearancePreferences withPresentation(TarrowAppearancePreferences preferences, TarrowPresentation presentation)
{
    preferences.presentation = presentation;
    return preferences;
}

TarrowAppearancePreferences withAccent(TarrowAppearancePreferences preferences, TarrowAccentPreset accent)
{
    preferences.accentPreset = accent;
    return preferences;
}

TarrowAppearancePreferences withStrength(TarrowAppearancePreferences preferences, double strength)
{
    // The floor here is lower than the slider's 0.35, so a strength of 0.2 is kept as it is
    // although the slider cannot produce it.
    preferences.backdropStrength = std::clamp(strength, 0.15, 1.0);
    return preferences;
}

double strengthForSliderValue(int value)
{
    // The divisor is cast to double because an integer division would give 0 for every step below
    // the last. Step 500 becomes 0.35 + 0.5 * 0.65 = 0.675, and values outside the range are
    // clamped to the end steps first.
    const double fraction = std::clamp(value, 0, sliderSteps) / static_cast<double>(sliderSteps);
    return sliderMinimumStrength + fraction * (1.0 - sliderMinimumStrength);
}

int sliderValueForStrength(double strength)
{
    // Inverse of `strengthForSliderValue`: 0.675 gives 0.325 / 0.65 = 0.5 and so step 500.
    // Clamping first puts 0.2 at step 0.
    const double fraction =
        (std::clamp(strength, sliderMinimumStrength, 1.0) - sliderMinimumStrength) / (1.0 - sliderMinimumStrength);
    // Rounding rather than truncating lets a step survive the round trip, even when the division
    // lands just below a whole number.
    return static_cast<int>(std::lround(fraction * sliderSteps));
}

} // namespace TarrowAppearanceSettingsModel
