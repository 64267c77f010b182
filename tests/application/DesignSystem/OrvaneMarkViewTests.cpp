#include "DesignSystem/OrvaneMarkView.h"

#include <QImage>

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
