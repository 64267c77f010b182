#include "Views/Components/OrvaneSystemColors.h"

#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/App/Theme/TarrowSystemColors.h"

#include <cmath>

namespace {

double linearised(double component)
{
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

} // namespace

const TarrowSchemeColor& OrvaneSystemColors::success()
{
    return TarrowSystemColors::green;
}

const TarrowSchemeColor& OrvaneSystemColors::warning()
{
    return TarrowSystemColors::orange;
}

const TarrowSchemeColor& OrvaneSystemColors::destructive()
{
    return TarrowSystemColors::red;
}

const TarrowSchemeColor& OrvaneSystemColors::controlFill()
{
    return TarrowSystemColors::controlFill;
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
