/*
 * Checks where the compact pill lies in its panel and which points hit it, for the notch form and
 * the floating form. frame() gives a rectangle or nothing, and contains() must agree with it: no
 * frame means no hit, while inside a frame the pill's outline decides. The tests share two
 * constant geometries and change copies of them to make unusual or unusable ones.
 */
#include "TarrowSurface/TarrowCompactGeometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A notch 200 wide and 32 high with slots 40 (leading) and 30 (trailing) wide.
const TarrowCompactGeometry notchPill{TarrowChromeForm::notch, QSizeF(200, 32), 0, 40, 30};
// A floating pill 32 high below a menu bar 24 high, slots 40 wide.
const TarrowCompactGeometry floatingPill{TarrowChromeForm::floating, QSizeF(200, 32), 24, 40, 40};

// The horizontal middle is x 400, the reference for the expected x positions below.
const QSizeF panel(800, 600);

void expectFrame(const TarrowCompactGeometry& geometry, QSizeF container, const QRectF& expected)
{
    const auto frame = geometry.frame(container);
    // Leaves this helper before an empty optional is dereferenced. The calling test still runs on
    // after the return.
    ASSERT_TRUE(frame.has_value());
    EXPECT_DOUBLE_EQ(frame->x(), expected.x());
    EXPECT_DOUBLE_EQ(frame->y(), expected.y());
    EXPECT_DOUBLE_EQ(frame->width(), expected.width());
    EXPECT_DOUBLE_EQ(frame->height(), expected.height());
}

// Takes the geometry by value and hands the copy to the change by reference, so the shared
// constants stay as they are.
TarrowCompactGeometry with(TarrowCompactGeometry geometry, auto change)
{
    change(geometry);
    return geometry;
}

} // namespace

TEST(TarrowCompactGeometry, NotchFrameKeepsTheNotchCentredWithTheSlotsEitherSide)
{
    // The width is 40 + 6 + 200 + 6 + 30 = 282, and x is 400 - 100 - 6 - 40 = 254. As the slots
    // differ, the middle of the frame is 395 while the notch stays at 400.
    expectFrame(notchPill, panel, QRectF(254, 0, 282, 32));
    // The notch with its 6-point padding sits in the middle whatever the slot widths.
    const auto frame = *notchPill.frame(panel);
    EXPECT_DOUBLE_EQ(frame.x() + 40 + 6 + 100, 400);
}

TEST(TarrowCompactGeometry, FloatingFrameHangsBelowTheMenuBarWithAtLeastAnEightPointRadius)
{
    // The top is 24 + 8 = 32 and x is (800 - 120) / 2 = 340. The width is both slots plus 40; the
    // notch width of 200 plays no part in it.
    expectFrame(floatingPill, panel, QRectF(340, 32, 120, 32));
    // At height 10 the extra width falls from 40 to 24. Both fit 8 plus twice the radius, with the
    // radius half the height but at least 8: 8 + 2 x 16 = 40 and 8 + 2 x 8 = 24.
    expectFrame(with(floatingPill, [](auto& g) { g.notchSize = QSizeF(200, 10); }), panel, QRectF(348, 32, 104, 10));
}

TEST(TarrowCompactGeometry, UnusableGeometryOrPanelHasNoFrameAndNoHit)
{
    // Each entry spoils one field of a geometry that otherwise has a frame, so a failure points at
    // that field.
    const std::initializer_list<std::pair<const char*, TarrowCompactGeometry>> geometries{
        {"notch width 0", with(notchPill, [](auto& g) { g.notchSize.setWidth(0); })},
        {"notch height 0", with(notchPill, [](auto& g) { g.notchSize.setHeight(0); })},
        {"notch width infinite", with(notchPill, [](auto& g) { g.notchSize.setWidth(infinity); })},
        {"menu bar negative", with(floatingPill, [](auto& g) { g.menubarHeight = -1; })},
        {"menu bar NaN", with(floatingPill, [](auto& g) { g.menubarHeight = notANumber; })},
        {"leading -1", with(notchPill, [](auto& g) { g.leadingWidth = -1; })},
        {"trailing -1", with(floatingPill, [](auto& g) { g.trailingWidth = -1; })},
        {"trailing NaN", with(notchPill, [](auto& g) { g.trailingWidth = notANumber; })},
    };
    for (const auto& [name, geometry] : geometries) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(geometry.frame(panel).has_value());
        EXPECT_FALSE(geometry.contains(QPointF(400, 16), panel));
    }

    // The geometry is good here and the point would hit in the normal panel, so the refusal comes
    // from the container.
    for (const QSizeF container :
         {QSizeF(0, 600), QSizeF(800, 0), QSizeF(-800, 600), QSizeF(infinity, 600), QSizeF(800, notANumber)}) {
        SCOPED_TRACE(testing::Message() << container.width() << " x " << container.height());
        EXPECT_FALSE(notchPill.frame(container).has_value());
        EXPECT_FALSE(notchPill.contains(QPointF(400, 16), container));
    }
}

TEST(TarrowCompactGeometry, HitTestFollowsThePillsOutlineNotItsFrame)
{
    // The geometry is held by reference, which is fine for the constants above, as they outlive
    // the loop; a temporary would not.
    struct Case {
        const TarrowCompactGeometry& geometry;
        QPointF point;
        bool hits;
        const char* what;
    };
    // The notch frame spans x 254 to 536 and y 0 to 32, the floating one x 340 to 460 and y 32 to
    // 64. Right and bottom edges are excluded: y 31.999 hits and 32 misses, x 459.9 hits and 460
    // misses. Point (341, 33) is in the floating frame but misses, being about 21 from the corner
    // centre (356, 48) where the radius is 16.
    for (const auto& [geometry, point, hits, what] : std::initializer_list<Case>{
             {notchPill, {300, 16}, true, "on the leading slot"},
             {notchPill, {400, 31}, true, "below the notch"},
             {notchPill, {255, 31}, false, "frame corner beside the flare's wall"},
             {notchPill, {528, 31}, false, "beyond the bottom-right corner"},
             {notchPill, {535.9, 0.001}, false, "under the top-right flare"},
             {notchPill, {300, 31.999}, true, "just above the bottom edge"},
             {notchPill, {300, 32}, false, "on the bottom edge"},
             {notchPill, {300, 40}, false, "below the frame"},
             {notchPill, {notANumber, 16}, false, "not a number"},
             {notchPill, {300, infinity}, false, "infinite"},
             {floatingPill, {400, 48}, true, "middle"},
             {floatingPill, {341, 33}, false, "outside the rounded top-left corner"},
             {floatingPill, {345, 48}, true, "inside the left end"},
             {floatingPill, {459.9, 48}, true, "just inside the right end"},
             {floatingPill, {460, 48}, false, "on the right edge"},
             {floatingPill, {400, 64}, false, "on the bottom edge"},
             {floatingPill, {400, 20}, false, "on the menu bar"},
         }) {
        SCOPED_TRACE(what);
        EXPECT_EQ(geometry.contains(point, panel), hits);
    }
}
