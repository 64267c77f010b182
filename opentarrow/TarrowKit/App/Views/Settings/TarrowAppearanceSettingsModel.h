#pragma once

#include "TarrowKit/App/TarrowAppearancePreferences.h"
#include "TarrowKit/App/TarrowBuiltInSettingsItem.h"

#include <QString>
#include <QStringList>

#include <set>
#include <vector>

// What the built-in appearance editor shows and writes. Every write replaces one field of the
// current preferences and hands the whole value on.
namespace TarrowAppearanceSettingsModel {

enum class Block { theme, surface, layout, accent, strength };

// The blocks in column order: those whose item is not hidden, the strength only while the
// surface is not solid.
std::vector<Block> blocks(const std::set<TarrowBuiltInSettingsItem>& hiddenItems,
                          const TarrowAppearancePreferences& preferences);

// The segments' texts, in the order of the enumerations' cases.
QStringList themeOptions();
QStringList surfaceOptions();
QStringList layoutOptions();
QString surfaceDescription(TarrowSurfaceStyle style);
QString presentationDescription(TarrowPresentation presentation);
// "Glass strength" for liquid glass, else "Translucency strength".
QString strengthLabel(TarrowSurfaceStyle style);

TarrowAppearancePreferences withPalette(TarrowAppearancePreferences preferences, TarrowChromePalette palette);
TarrowAppearancePreferences withSurface(TarrowAppearancePreferences preferences, TarrowSurfaceStyle style);
TarrowAppearancePreferences withPresentation(TarrowAppearancePreferences preferences, TarrowPresentation presentation);
TarrowAppearancePreferences withAccent(TarrowAppearancePreferences preferences, TarrowAccentPreset accent);
// The strength clamped into 0.15…1.0.
TarrowAppearancePreferences withStrength(TarrowAppearancePreferences preferences, double strength);

// The slider runs over whole steps 0…sliderSteps for strengths 0.35…1.0.
constexpr int sliderSteps = 1000;
constexpr double sliderMinimumStrength = 0.35;
double strengthForSliderValue(int value);
// The nearest step; strengths outside the slider's range sit at its ends.
int sliderValueForStrength(double strength);

} // namespace TarrowAppearanceSettingsModel
