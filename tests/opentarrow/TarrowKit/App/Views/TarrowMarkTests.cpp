/*
 * Checks the drawn arch-and-dot mark, marks supplied by a host, and the symbol glyphs. Paths are
 * probed by points and bounds, painted results by reading pixels back from small images that start
 * transparent. A host mark enters as a factory that makes a widget for a given size, and the tests
 * follow that widget into markView, the menu bar icon and paintMark.
 */
#include "TarrowKit/App/Modules/TarrowHostBranding.h"
#include "TarrowKit/App/Views/Shared/TarrowMark.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/App/Views/TarrowMarkView.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(TarrowMarkTests, TheArchSitsOnA24UnitGridCentredInItsRectangle)
{
    // In a 24 × 24 rectangle one grid unit is one pixel, so the points below are the grid's own
    // coordinates.
    const QPainterPath arch = TarrowMark::path(QRectF(0, 0, 24, 24));
    EXPECT_EQ(arch.elementAt(0), QPointF(5, 10.5));
    EXPECT_EQ(arch.currentPosition(), QPointF(19, 10.5));
    EXPECT_NEAR(arch.boundingRect().top(), 6, 1e-9);
    EXPECT_NEAR(arch.pointAtPercent(0.5).x(), 12, 1e-9);

    // The grid takes the shorter side and is centred along the longer one: 48 − 24 leaves 24, half
    // of it goes to the left, so the start moves from x 5 to 17 and y stays at 10.5.
    const QPainterPath wide = TarrowMark::path(QRectF(0, 0, 48, 24));
    EXPECT_EQ(wide.elementAt(0), QPointF(17, 10.5));
}

TEST(TarrowMarkTests, TheDotIsASixthOfTheSizeCentredTwoThirdsDown)
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    TarrowMarkView::paint(painter, QRectF(0, 0, 24, 24), 24, 1, Qt::black);
    painter.end();
    // Inside the dot (radius 2 around (12, 16)), and just outside it.
    EXPECT_EQ(qAlpha(image.pixel(12, 16)), 255);
    // The dot ends at y 18 and x 14, so both probes lie one whole pixel beyond its edge and are
    // not touched by smoothing.
    EXPECT_EQ(qAlpha(image.pixel(12, 19)), 0);
    EXPECT_EQ(qAlpha(image.pixel(15, 16)), 0);
}

TEST(TarrowMarkTests, TemplateImagesAreMasksDrawnAtTwoPixelsPerPoint)
{
    // The width is 1.75 at 24 and shrinks with the size, but not below 1: 14 gives 14 × 1.75 / 24
    // = 1.0208, while 10 would give 0.73 and is held at 1.
    EXPECT_DOUBLE_EQ(TarrowMarkView::templateStrokeWidth(10), 1);
    EXPECT_DOUBLE_EQ(TarrowMarkView::templateStrokeWidth(24), 1.75);
    EXPECT_NEAR(TarrowMarkView::templateStrokeWidth(14), 1.0208, 1e-4);

    const std::optional<QIcon> icon = TarrowHostBranding::default_().menuBarTemplateImage(14);
    ASSERT_TRUE(icon.has_value());
    EXPECT_TRUE(icon->isMask());
    const QList<QSize> sizes = icon->availableSizes();
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(sizes.front(), QSize(28, 28));

    TarrowHostBranding branded;
    double askedSize = 0;
    // Asking for a menu bar image runs this factory again and overwrites askedSize, so the size is
    // checked before that call.
    branded.mark = [&](double size, const QColor&) {
        askedSize = size;
        auto label = std::make_unique<QLabel>("M");
        return label;
    };
    const auto view = branded.markView(20, 3, Qt::red);
    EXPECT_NE(dynamic_cast<QLabel*>(view.get()), nullptr);
    EXPECT_EQ(askedSize, 20);
    EXPECT_TRUE(branded.menuBarTemplateImage(14)->isMask());
    // A size of zero yields no icon at all rather than an empty one.
    EXPECT_FALSE(TarrowMarkView::makeTemplateImage(0, Qt::black).has_value());
}

// A host mark that asks for a frame wider than tall and fills it.
class WideMark final : public QWidget {
public:
    explicit WideMark(double size) : side_(size) {}
    // The casts drop the fraction: size 14 asks for 21 × 14, size 11 for 16 × 11 and not 16.5.
    QSize sizeHint() const override { return {static_cast<int>(side_ * 1.5), static_cast<int>(side_)}; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }

private:
    double side_;
};

TEST(TarrowMarkTests, AHostMarkKeepsTheSizeItAsksForInTheChromeAndTheTray)
{
    TarrowHostBranding branded;
    branded.mark = [](double size, const QColor&) { return std::make_unique<WideMark>(size); };

    const std::optional<QIcon> icon = branded.menuBarTemplateImage(14);
    ASSERT_TRUE(icon.has_value());
    // 21 × 14 points at two pixels each. value(0) gives an invalid size for an empty list, so a
    // missing picture fails here instead of crashing.
    EXPECT_EQ(icon->availableSizes().value(0), QSize(42, 28));

    // Centred on an 11-point frame, its 16 × 11 drawing overhangs the frame on both sides.
    QImage image(31, 21, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    branded.paintMark(painter, QRectF(10, 5, 11, 11), 11, 1.1, Qt::black);
    painter.end();
    // Starts null, and a null rectangle united with a pixel is that pixel, so this grows into the
    // bounding box of all that was painted.
    QRect drawn;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    // The frame's centre is at x 15.5; a drawing 16 wide would start at 7.5 and lands on the whole
    // pixel 8. The height equals the frame's, so y stays at 5.
    EXPECT_EQ(drawn, QRect(8, 5, 16, 11));
}

TEST(TarrowSymbolImageTests, NamesWithoutADrawingGetALikeGlyphAndRegisteredOnesReplaceIt)
{
    const QRectF box(0, 0, 24, 24);
    EXPECT_TRUE(TarrowSymbolImage::hasSymbol("house"));
    EXPECT_FALSE(TarrowSymbolImage::path("house", box).isEmpty());
    // hasSymbol tells whether a name has its own drawing; path still returns a glyph for a name
    // that has none.
    EXPECT_FALSE(TarrowSymbolImage::hasSymbol("sparkles"));
    EXPECT_FALSE(TarrowSymbolImage::path("sparkles", box).isEmpty());
    // A filled like glyph covers its centre; an outlined one does not.
    EXPECT_TRUE(TarrowSymbolImage::path("sparkles.fill", box).contains(QPointF(12, 12)));
    EXPECT_FALSE(TarrowSymbolImage::path("sparkles", box).contains(QPointF(12, 12)));
    // Filled status symbols show their mark as a hole in the disc.
    EXPECT_TRUE(TarrowSymbolImage::path("exclamationmark.circle.fill", box).contains(QPointF(5, 12)));
    EXPECT_FALSE(TarrowSymbolImage::path("exclamationmark.circle.fill", box).contains(QPointF(12, 10)));
    EXPECT_FALSE(TarrowSymbolImage::path("info.circle.fill", box).contains(QPointF(12, 14)));

    TarrowSymbolImage::registerSymbol("test.square", [](double) {
        QPainterPath square;
        square.addRect(4, 4, 16, 16);
        return square;
    });
    // The square was drawn on the 24-unit grid, from 4 to 20, and path scales it to 8 to 40 here.
    // The point (24, 24) lies outside the unscaled square, so this fails if scaling is left out.
    EXPECT_TRUE(TarrowSymbolImage::path("test.square", QRectF(0, 0, 48, 48)).contains(QPointF(24, 24)));

    const QPixmap pixmap = TarrowSymbolImage::image("checkmark.circle.fill", 12, Qt::green, 2, 2);
    EXPECT_EQ(pixmap.size(), QSize(24, 24));
    const QImage drawn = pixmap.toImage();
    EXPECT_GT(qAlpha(drawn.pixel(3, 12)), 200); // the disc
    EXPECT_EQ(qGreen(drawn.pixel(3, 12)), 255);
}

} // namespace
