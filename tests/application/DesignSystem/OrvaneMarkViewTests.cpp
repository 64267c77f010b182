#include "DesignSystem/OrvaneMarkView.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QResource>

#include <gtest/gtest.h>

namespace {

// The template keeps the mark's shape as alpha and its inner lines as holes, so a tint shows
// the lines; drawn at twice the artwork's 37 × 32.
TEST(OrvaneMarkViewTest, TemplateImageIsTheShapeWithItsInnerLinesCutOut)
{
    const QImage shape = OrvaneMarkView::templateImage(QSize(74, 64));
    ASSERT_EQ(shape.size(), QSize(74, 64));
    EXPECT_EQ(shape.pixelColor(40, 56).alpha(), 255) << "inside the front card";
    EXPECT_EQ(shape.pixelColor(46, 35).alpha(), 0) << "on the card's first line";
    EXPECT_EQ(shape.pixelColor(1, 62).alpha(), 0) << "outside the mark";
    EXPECT_EQ(shape.pixelColor(40, 56).rgb() & 0xFFFFFF, 0u) << "only the alpha counts";
    EXPECT_EQ(OrvaneMarkView::templateIcon().availableSizes().value(0), QSize(148, 128));
}

// The compact panel's icon is the template drawn ahead of time; a changed glyph needs it drawn
// again (the fresh drawing is saved for that when they differ).
TEST(OrvaneMarkViewTest, TheTemplateIconIsTheTemplateImageDrawnAheadOfTime)
{
    const QSize pixels = OrvaneMarkView::templateIconPixels;
    EXPECT_EQ(QResource(QStringLiteral(":/orvane/MenuGlyphTemplate.alpha")).uncompressedSize(),
              qint64(pixels.width()) * pixels.height());
    const QImage fresh = OrvaneMarkView::templateImage(pixels);
    const QImage icon =
        OrvaneMarkView::templateIcon().pixmap(pixels).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (icon != fresh) {
        const QString saved = QDir::temp().filePath(QStringLiteral("MenuGlyphTemplate.alpha"));
        QFile file(saved);
        if (file.open(QIODevice::WriteOnly)) {
            const QImage alpha = fresh.convertToFormat(QImage::Format_Alpha8);
            for (int y = 0; y < alpha.height(); ++y) {
                file.write(reinterpret_cast<const char*>(alpha.constScanLine(y)), alpha.width());
            }
        }
        ADD_FAILURE() << "application/DesignSystem/MenuGlyphTemplate.alpha is not the glyph's template; the glyph "
                         "drawn now is in "
                      << saved.toStdString();
    }
}

// The size given is the mark's height; it is 1.15625 times as wide, as the top bar and the tray
// show it.
TEST(OrvaneMarkViewTest, TheSizeIsTheHeightOfAMarkWiderThanTall)
{
    OrvaneMarkView view(22, Qt::black);
    ASSERT_EQ(view.sizeHint(), QSize(26, 22));
    view.resize(view.sizeHint());
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QRect drawn;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 64) {
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    EXPECT_GE(drawn.width(), 23);
    EXPECT_GE(drawn.height(), 19);
}

} // namespace
