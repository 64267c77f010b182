#include "Views/Components/CompactOrvaneGlyph.h"

#include "TarrowKit/App/TarrowResolvedTheme.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// A wide red bar: only its shape may show, in the theme's primary label colour, fitted with its
// proportions kept into the middle of the 16 × 16 square.
TEST(CompactOrvaneGlyphTest, DrawsTheGlyphsShapeTintedAndFitted)
{
    QPixmap bar(32, 8);
    bar.fill(Qt::red);
    CompactOrvaneGlyph glyph{QIcon(bar)};
    EXPECT_EQ(glyph.size(), QSize(16, 16));
    EXPECT_EQ(glyph.accessibleName(), "Orvane");

    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    glyph.render(&image);
    const QColor tint = TarrowResolvedTheme::environmentDefault().primaryLabel;
    const QColor centre = image.pixelColor(8, 8);
    EXPECT_EQ(centre.rgb() & 0xFFFFFF, tint.rgb() & 0xFFFFFF);
    EXPECT_GT(centre.alpha(), 0);
    EXPECT_EQ(image.pixelColor(8, 1).alpha(), 0) << "a 4:1 bar fills 16 × 4, centred";
    EXPECT_GT(image.pixelColor(1, 8).alpha(), 0);
}

} // namespace
