#include "DesignSystem/OrvaneMarkView.h"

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

} // namespace
