/*
 * Paints solid, vibrancy and glass backdrops into a small transparent image and judges the result
 * by its pixels. Each test builds a TarrowBackdrop, sends it through painted(), which clips
 * nothing itself and leaves the shape to the painter, then compares sampled points with each other
 * or with a fill made by hand. The sample points depend on the card covering x 10 to 110 and y 10
 * to 70, so moving the card means choosing them again.
 */
#include "TarrowSurface/TarrowBackdropPainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <string>
#include <vector>

namespace {

// Also sets the image size in painted(), and its origin is 0,0, so image pixels and card
// coordinates coincide.
const QRectF area(0, 0, 120, 80);

// A rounded card inset from the area, so the area's edges lie outside it.
QPainterPath cardShape()
{
    QPainterPath path;
    // The centre is (60, 40), the point most tests sample. With radius 16 the left side is
    // straight from y 26 to y 54.
    path.addRoundedRect(QRectF(10, 10, 100, 60), 16, 16);
    return path;
}

// The image starts fully transparent, so a pixel with alpha above 0 was written by the painter.
QImage painted(const TarrowBackdrop& backdrop, TarrowAppearance appearance = TarrowAppearance::dark)
{
    QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    TarrowBackdropPainter::paint(painter, backdrop, cardShape(), area, appearance);
    return image;
}

QImage filledWith(const QColor& color)
{
    return painted(TarrowBackdrop{TarrowBackdrop::Solid{color}});
}

// The fourth field, the shading, stays empty so that differences between two glass images come
// from tint, strength or highlight alone.
TarrowBackdrop glass(std::optional<QColor> tint, double tintStrength, double highlight)
{
    return TarrowBackdrop{TarrowBackdrop::LiquidGlass{tint, tintStrength, highlight, std::nullopt}};
}

QColor pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

TEST(TarrowBackdropPainter, NothingLandsOutsideTheShape)
{
    const std::vector<std::pair<std::string, TarrowBackdrop>> backdrops{
        {"solid", TarrowBackdrop::solidBlack()},
        {"vibrancy", TarrowBackdrop{TarrowBackdrop::Vibrancy{TarrowBackdrop::Material::sidebar,
                                                             TarrowBackdrop::BlendingMode::behindWindow, 0.4}}},
        {"glass", TarrowBackdrop{TarrowBackdrop::LiquidGlass{
                      QColor(Qt::blue), 0.5, 1, TarrowBackdrop::LiquidGlass::Shading::uniform(QColor(Qt::red))}}},
    };
    const auto shape = cardShape();
    for (const auto& [name, backdrop] : backdrops) {
        SCOPED_TRACE(name);
        const QImage image = painted(backdrop);
        int outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // A pixel counts as outside when its whole unit square misses the shape. Pixels
                // that the curved corners cut through may therefore hold a partly transparent edge
                // without failing the test.
                if (!shape.intersects(QRectF(x, y, 1, 1)) && image.pixelColor(x, y).alpha() != 0) {
                    ++outside;
                }
            }
        }
        EXPECT_EQ(outside, 0);
        // Guards against a painter that draws nothing, which would pass the outside check.
        EXPECT_GT(pixel(image, 60, 40).alpha(), 0) << "the inside is painted";
    }
}

TEST(TarrowBackdropPainter, SolidFillsTheShapeWithItsColour)
{
    const QImage image = filledWith(QColor(200, 30, 40));
    EXPECT_EQ(pixel(image, 60, 40), QColor(200, 30, 40));
    EXPECT_EQ(pixel(image, 12, 40), QColor(200, 30, 40)) << "along the straight edge";
    // The corner arc is centred on (26, 26) with radius 16. The middle of this pixel is 14.5 away
    // on both axes, about 20.5 in all, so the pixel lies beyond the arc.
    EXPECT_EQ(pixel(image, 11, 11).alpha(), 0) << "the rounded corner is cut";
}

TEST(TarrowBackdropPainter, VibrancyDarkensOnlyWithAPositiveOpacity)
{
    const auto vibrancy = [](double darkenOpacity) {
        return TarrowBackdrop{TarrowBackdrop::Vibrancy{TarrowBackdrop::Material::hudWindow,
                                                       TarrowBackdrop::BlendingMode::withinWindow, darkenOpacity}};
    };
    for (const auto appearance : {TarrowAppearance::dark, TarrowAppearance::light}) {
        const QImage material = painted(vibrancy(0), appearance);
        // The reference goes through the same pixel format as the painted image, so the exact
        // comparison below meets the same rounding on both sides.
        QImage expected(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixels of its image are read.
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(cardShape(),
                             TarrowBackdropPainter::materialColor(TarrowBackdrop::Material::hudWindow, appearance));
        }
        EXPECT_EQ(pixel(material, 60, 40), pixel(expected, 60, 40)) << "only the material";
        // Compares whole images: a negative opacity must match opacity 0 everywhere, edges
        // included.
        EXPECT_EQ(painted(vibrancy(-0.5), appearance), material);
        EXPECT_LT(pixel(painted(vibrancy(0.5), appearance), 60, 40).lightness(), pixel(material, 60, 40).lightness());

        // The darkened fill is the material with black at that opacity laid over it.
        for (const double darken : {0.3, 0.8}) {
            // One pixel is enough, as the fill is compared at a single point. Painting black over
            // the material uses the default source-over blend: at 0.3 an opaque channel of 100
            // becomes 100 x 0.7 = 70, and a material alpha of 0.5 would rise to 0.3 + 0.5 x 0.7 =
            // 0.65.
            QImage layered(1, 1, QImage::Format_ARGB32_Premultiplied);
            layered.fill(Qt::transparent);
            {
                QPainter painter(&layered);
                painter.fillRect(QRect(0, 0, 1, 1),
                                 TarrowBackdropPainter::materialColor(TarrowBackdrop::Material::hudWindow, appearance));
                painter.fillRect(QRect(0, 0, 1, 1), QColor::fromRgbF(0, 0, 0, float(darken)));
            }
            const QRgb want = layered.pixel(0, 0);
            const QRgb got = painted(vibrancy(darken), appearance).pixel(60, 40);
            // The tolerance of 1 absorbs rounding, since blending in two steps on 8-bit channels
            // can differ by one from another way to the same colour.
            EXPECT_NEAR(qAlpha(got), qAlpha(want), 1) << darken;
            EXPECT_NEAR(qRed(got), qRed(want), 1) << darken;
            EXPECT_NEAR(qBlue(got), qBlue(want), 1) << darken;
        }
    }
}

TEST(TarrowBackdropPainter, GlassIsTintedOnlyByAPresentTintOfPositiveStrength)
{
    // Baseline without tint or highlight. The next three images must equal it exactly: a strength
    // without a colour, a colour at strength 0, and a colour at a negative strength.
    const QImage untinted = painted(glass(std::nullopt, 0, 0));
    EXPECT_EQ(painted(glass(std::nullopt, 0.5, 0)), untinted);
    EXPECT_EQ(painted(glass(QColor(Qt::red), 0, 0)), untinted);
    EXPECT_EQ(painted(glass(QColor(Qt::red), -1, 0)), untinted);
    const QColor tinted = pixel(painted(glass(QColor(Qt::red), 0.5, 0)), 60, 40);
    // The margin of 50 demands a clearly visible tint; a difference of a few levels would not
    // pass.
    EXPECT_GT(tinted.red(), pixel(untinted, 60, 40).red() + 50);
}

TEST(TarrowBackdropPainter, GlassHighlightsAppearOnlyWithAPositiveStrength)
{
    // Without highlights the glass is even: no sheen at the top, no rim at the edge.
    const QImage plain = painted(glass(std::nullopt, 0, 0));
    EXPECT_EQ(pixel(plain, 60, 12), pixel(plain, 60, 60));
    // The card's left edge lies on a whole coordinate, so column 10 is fully covered and can equal
    // the centre exactly. An edge at 10.5 would leave it half covered and break the comparison.
    EXPECT_EQ(pixel(plain, 10, 40), pixel(plain, 60, 40));

    const QImage lit = painted(glass(std::nullopt, 0, 1));
    EXPECT_GT(pixel(lit, 60, 14).lightness(), pixel(lit, 60, 60).lightness()) << "a sheen at the top";
    EXPECT_EQ(pixel(lit, 60, 60), pixel(plain, 60, 60)) << "the lower half stays clear of the sheen";
    // Both samples are in row 40, so their difference comes from the distance to the edge and not
    // from their height in the card.
    EXPECT_GT(pixel(lit, 10, 40).lightness(), pixel(lit, 14, 40).lightness()) << "a rim along the edge";
}

} // namespace
