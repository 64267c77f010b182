/*
 * Checks the painting helpers: scaling a color's opacity, mixing two colors, and building rounded
 * rectangle paths. The color tests include amounts outside 0 to 1, which must act like the nearest
 * end. The path tests ask whether chosen points lie inside, with the circular corner style as the
 * reference for the continuous one.
 */
#include "TarrowKit/TarrowPainting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(TarrowPaintingTests, OpacityAndMixingActOnEveryChannelAndStayInRange)
{
    const QColor halfRed = QColor::fromRgbF(1, 0, 0, 0.5);
    // QColor keeps 16 bits a channel.
    constexpr double precision = 1e-4;
    EXPECT_NEAR(withOpacity(halfRed, 0.5).alphaF(), 0.25, precision);
    // rgb() leaves the alpha out, so this compares the color channels alone.
    EXPECT_EQ(withOpacity(halfRed, 0.5).rgb(), halfRed.rgb());
    EXPECT_NEAR(withOpacity(halfRed, 1.4).alphaF(), 0.5, precision) << "an overshooting animation adds no opacity";
    EXPECT_EQ(withOpacity(halfRed, -0.2).alpha(), 0);

    const QColor from = QColor::fromRgbF(0, 0.2f, 1, 1);
    const QColor to = QColor::fromRgbF(1, 0.6f, 0, 0);
    // The channels mix separately, without weighting by alpha: halfway, green is (0.2 + 0.6) / 2 =
    // 0.4 and red is 0.5, although the red end is fully transparent.
    const struct {
        double amount;
        QColor expected;
    } cases[] = {
        {0, from}, {0.5, QColor::fromRgbF(0.5f, 0.4f, 0.5f, 0.5f)}, {1, to}, {1.3, to}, {-0.3, from},
    };
    for (const auto& c : cases) {
        const QColor mixed = mixedColor(from, to, c.amount);
        SCOPED_TRACE(c.amount);
        EXPECT_TRUE(mixed.isValid());
        EXPECT_NEAR(mixed.redF(), c.expected.redF(), precision);
        EXPECT_NEAR(mixed.greenF(), c.expected.greenF(), precision);
        EXPECT_NEAR(mixed.blueF(), c.expected.blueF(), precision);
        EXPECT_NEAR(mixed.alphaF(), c.expected.alphaF(), precision);
    }
}

TEST(TarrowPaintingTests, ContinuousCornersLeaveTheSidesEarlierAndMeetTheCircularApex)
{
    const QRectF rect(10, 20, 300, 200);
    constexpr double radius = 40;
    const QPainterPath continuous = tarrowRoundedRect(rect, radius);
    const QPainterPath circular = tarrowRoundedRect(rect, radius, TarrowCornerStyle::circular);
    EXPECT_EQ(continuous.boundingRect(), rect);
    EXPECT_TRUE(continuous.contains(rect.center()));

    // Where a quarter circle has just joined the side, the continuous curve is still easing
    // into it: a hair below the top side and beside the right side.
    for (const QPointF point :
         {QPointF(rect.left() + radius, rect.top() + 0.2), QPointF(rect.right() - 0.2, rect.bottom() - radius)}) {
        // The points are (50, 20.2) and (309.8, 180): one radius away from a corner and 0.2 inside
        // the side.
        SCOPED_TRACE(point.x());
        EXPECT_TRUE(circular.contains(point));
        EXPECT_FALSE(continuous.contains(point));
    }
    // Both pass through the same point on the corner's diagonal.
    const double apex = radius * (1 - 1 / std::numbers::sqrt2);
    // The apex lies 40 * (1 - 0.7071), about 11.72, in from both sides, so 12.02 must be inside
    // and 11.42 outside.
    for (const QPainterPath& path : {continuous, circular}) {
        EXPECT_TRUE(path.contains(rect.topLeft() + QPointF(apex + 0.3, apex + 0.3)));
        EXPECT_FALSE(path.contains(rect.topLeft() + QPointF(apex - 0.3, apex - 0.3)));
    }
    // Far along the sides both are straight.
    EXPECT_TRUE(continuous.contains(QPointF(rect.left() + 1.7 * radius, rect.top() + 0.01)));
}

TEST(TarrowPaintingTests, ACapsuleStaysACapsuleAndNoRadiusLeavesARectangle)
{
    const QRectF rect(0, 0, 120, 30);
    const QPainterPath capsule = tarrowRoundedRect(rect, 15, TarrowCornerStyle::circular);
    // 15 is half the height, the largest radius that fits; 100 must be limited to it and give the
    // same shape.
    for (const double radius : {15.0, 100.0}) {
        SCOPED_TRACE(radius);
        const QPainterPath continuous = tarrowRoundedRect(rect, radius);
        int differing = 0;
        // Samples the centres of half-unit cells, 240 by 60 points, and counts those on which the
        // two paths disagree.
        for (double y = 0.25; y < rect.height(); y += 0.5) {
            for (double x = 0.25; x < rect.width(); x += 0.5) {
                differing += continuous.contains(QPointF(x, y)) != capsule.contains(QPointF(x, y));
            }
        }
        EXPECT_EQ(differing, 0);
    }
    // A point 0.1 from both sides would be cut off by a radius of just 1, so it shows that zero
    // and negative radii leave square corners.
    EXPECT_TRUE(tarrowRoundedRect(rect, 0).contains(QPointF(0.1, 0.1)));
    EXPECT_TRUE(tarrowRoundedRect(rect, -3).contains(QPointF(119.9, 29.9)));
}

} // namespace
