#include "Views/Components/OrvaneSystemColors.h"

#include "TarrowKit/App/TarrowSystemAppearance.h"

#include <cmath>

namespace {

double linearised(double component)
{
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

} // namespace

const OrvaneSystemColor& OrvaneSystemColors::success()
{
    static const OrvaneSystemColor color{QColor(0x2E, 0xA8, 0x4F), QColor(0x3D, 0xC9, 0x66)};
    return color;
}

const OrvaneSystemColor& OrvaneSystemColors::warning()
{
    static const OrvaneSystemColor color{QColor(0xFF, 0x95, 0x00), QColor(0xFF, 0x9F, 0x0A)};
    return color;
}

const OrvaneSystemColor& OrvaneSystemColors::destructive()
{
    static const OrvaneSystemColor color{QColor(0xFF, 0x3B, 0x30), QColor(0xFF, 0x45, 0x3A)};
    return color;
}

const OrvaneSystemColor& OrvaneSystemColors::controlFill()
{
    static const OrvaneSystemColor color{QColor(0x78, 0x78, 0x80, 0x1C), QColor(0x78, 0x78, 0x80, 0x36)};
    return color;
}

double OrvaneSystemColors::relativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linearised(rgb.redF()) + 0.7152 * linearised(rgb.greenF()) + 0.0722 * linearised(rgb.blueF());
}

bool OrvaneSystemColors::usesLightAccentForeground(const QColor& background)
{
    const QColor color = background.isValid() ? background : TarrowSystemAppearance::shared().accentColor();
    const double luminance = relativeLuminance(color);
    return luminance <= 0.3; // false for NaN as well
}
