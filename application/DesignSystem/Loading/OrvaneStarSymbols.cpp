#include "DesignSystem/Loading/OrvaneStarSymbols.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

namespace {

// A star of four points `radius` from `centre` (grid units), its sides curving in towards the
// centre; `weight` widens the waist.
QPainterPath fourPointedStar(QPointF centre, double radius, double weight)
{
    const double waist = radius * (0.09 + 0.045 * weight);
    const QPointF tips[] = {{0, -radius}, {radius, 0}, {0, radius}, {-radius, 0}};
    const QPointF controls[] = {{waist, -waist}, {waist, waist}, {-waist, waist}, {-waist, -waist}};
    QPainterPath star;
    star.moveTo(centre + tips[0]);
    for (int i = 0; i < 4; ++i) {
        star.quadTo(centre + controls[i], centre + tips[(i + 1) % 4]);
    }
    star.closeSubpath();
    return star;
}

QPainterPath sparkle(double weight)
{
    return fourPointedStar({12, 12}, 11.5, weight);
}

// A large star at the lower left and two small ones above it.
QPainterPath sparkles(double weight)
{
    QPainterPath stars = fourPointedStar({10, 14}, 9.5, weight);
    stars.addPath(fourPointedStar({19, 5}, 4.5, weight));
    stars.addPath(fourPointedStar({4.5, 4}, 3, weight));
    return stars;
}

} // namespace

void OrvaneStarSymbols::registerAll()
{
    static const bool registered = [] {
        TarrowSymbolImage::registerSymbol("sparkle", sparkle);
        TarrowSymbolImage::registerSymbol("sparkles", sparkles);
        return true;
    }();
    (void)registered;
}
