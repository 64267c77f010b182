/*
 * Derives related colours from one accent by shifting its hue and scaling its saturation and
 * brightness, then blends them into a repeating cycle. Both the hue shifts and the cycle's phase
 * rely on wrapped() to stay on their circle.
 */
#include "DesignSystem/Loading/OrvaneLoadingPalette.h"

#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/TarrowPainting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

double wrapped(double unit)
{
    // Flooring, unlike truncating, also brings negatives into range: a red accent's hue 0 - 0.025
    // becomes 0.975, still a red.
    return unit - std::floor(unit);
}

// Hue, saturation and brightness in 0…1; greys report hue 0 (Qt reports −1 for them).
struct Hsb {
    double hue;
    double saturation;
    double brightness;
};

Hsb hsbOf(const QColor& rgb)
{
    const double hue = rgb.hsvHueF();
    return {hue < 0 ? 0.0 : hue, rgb.hsvSaturationF(), rgb.valueF()};
}

QColor fromHsb(double hue, double saturation, double brightness)
{
    return QColor::fromHsvF(static_cast<float>(wrapped(hue)), static_cast<float>(std::clamp(saturation, 0.0, 1.0)),
                            static_cast<float>(std::clamp(brightness, 0.0, 1.0)), 1.0f)
        .toRgb();
}

} // namespace

OrvaneLoadingPalette OrvaneLoadingPalette::fromAccent(const QColor& accent)
{
    QColor rgb = accent.isValid() ? accent.toRgb() : QColor();
    if (!rgb.isValid()) {
        rgb = TarrowSystemAppearance::shared().accentColor().toRgb();
    }
    const auto [h, s, b] = hsbOf(rgb);
    // The lower limits keep dark or pale accents distinct: at brightness 0.4, deep gets max(0.272,
    // 0.34) = 0.34. A grey accent has hue 0 and saturation 0, so its neighbours come out tinted at
    // saturation 0.42.
    return OrvaneLoadingPalette{
        .deep = fromHsb(h - 0.025, std::min(1.08 * s + 0.03, 1.0), std::max(0.68 * b, 0.34)),
        .base = rgb,
        .luminous = fromHsb(h + 0.012, std::max(0.66 * s, 0.34), std::min(1.16 * b + 0.08, 1.0)),
        .coolNeighbor = fromHsb(h + 0.065, std::max(0.88 * s, 0.42), std::min(1.04 * b + 0.04, 1.0)),
        .warmNeighbor = fromHsb(h - 0.055, std::max(0.90 * s, 0.42), std::min(1.08 * b + 0.03, 1.0)),
    };
}

QColor OrvaneLoadingPalette::starlightColor(double phase) const
{
    const double wrappedPhase = wrapped(phase);
    const std::array<std::pair<double, const QColor*>, 5> stops{{
        {0.0, &warmNeighbor},
        {0.25, &luminous},
        {0.5, &coolNeighbor},
        {0.75, &deep},
        {1.0, &warmNeighbor},
    }};
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const auto [lower, lowerColor] = stops[i];
        const auto [upper, upperColor] = stops[i + 1];
        if (lower <= wrappedPhase && wrappedPhase <= upper) {
            // Phase 0.375 lies between 0.25 and 0.5 and gives (0.375 - 0.25) / 0.25 = 0.5, an even
            // mix of luminous and coolNeighbor.
            return mixedColor(*lowerColor, *upperColor, (wrappedPhase - lower) / (upper - lower));
        }
    }
    // Comparisons with a NaN phase are false, so the loop finds no segment and ends here.
    return warmNeighbor;
}
