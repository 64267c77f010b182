/*
 * Checks the outlines that TarrowShape draws, both as exact geometry and by hit tests on the
 * filled area. segments() turns a QPainterPath back into moves, lines and quadratic corners, and
 * expectSegments() compares that list with an expected one. The tests can so state end points and
 * control points alone, without the cubic form the path stores.
 */
#include "TarrowSurface/TarrowShape.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Segment {
    QPointF end;
    // The control point of a quadratic corner; none for a straight line or the first move.
    std::optional<QPointF> control;
};

// The path as drawn: its moves, lines and quadratic curves (which the path stores as cubics),
// leaving out lines that do not move.
std::vector<Segment> segments(const QPainterPath& path)
{
    std::vector<Segment> result;
    for (int index = 0; index < path.elementCount(); ++index) {
        const QPainterPath::Element element = path.elementAt(index);
        if (element.isCurveTo()) {
            // A curve takes up three elements: first control, second control and end. Its start is
            // the point before it, which exists because a path begins with a move.
            const QPointF start = path.elementAt(index - 1);
            const QPointF firstControl = path.elementAt(index);
            const QPointF end = path.elementAt(index + 2);
            // A quadratic raised to a cubic has its first control at (start + 2 * control) / 3,
            // solved here for the control. Start (0, 0) and first control (4, 0) give back (6, 0).
            result.push_back({end, (3 * firstControl - start) / 2});
            index += 2;
        } else if (element.isMoveTo() || result.empty() || result.back().end != QPointF(element)) {
            result.push_back({element, std::nullopt});
        }
    }
    return result;
}

void expectSegments(const QPainterPath& path, const std::vector<Segment>& expected)
{
    const auto actual = segments(path);
    // Leaves the helper on a length mismatch, since the loop below indexes both lists by the
    // expected size.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_DOUBLE_EQ(actual[index].end.x(), expected[index].end.x());
        EXPECT_DOUBLE_EQ(actual[index].end.y(), expected[index].end.y());
        ASSERT_EQ(actual[index].control.has_value(), expected[index].control.has_value());
        if (expected[index].control) {
            EXPECT_DOUBLE_EQ(actual[index].control->x(), expected[index].control->x());
            EXPECT_DOUBLE_EQ(actual[index].control->y(), expected[index].control->y());
        }
    }
}

constexpr auto notch = TarrowChromeForm::notch;
constexpr auto floating = TarrowChromeForm::floating;

} // namespace

TEST(TarrowShape, NotchOutlineFlaresFromTheFullWidthTopEdgeToWallsInsideTheRect)
{
    // Radii 6 and 14 put the walls at x = 6 and 94; the bottom corners leave them at y = 32 - 14 =
    // 18 and reach the bottom edge at x = 6 + 14 = 20 and 80.
    const QPainterPath path = TarrowShape{notch, 6, 14}.path(QRectF(0, 0, 100, 32));

    expectSegments(path, {
                             {{0, 0}, std::nullopt},
                             {{6, 6}, QPointF(6, 0)},
                             {{6, 18}, std::nullopt},
                             {{20, 32}, QPointF(6, 32)},
                             {{80, 32}, std::nullopt},
                             {{94, 18}, QPointF(94, 32)},
                             {{94, 6}, std::nullopt},
                             {{100, 0}, QPointF(94, 0)},
                             {{0, 0}, std::nullopt},
                         });
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);
    EXPECT_TRUE(path.contains(QPointF(50, 16)));
    // At x = 97 the edge of the flare lies at about y = 0.51, so this point is just inside.
    EXPECT_TRUE(path.contains(QPointF(97, 0.5))) << "the flare reaches the top corner";
    EXPECT_FALSE(path.contains(QPointF(3, 16))) << "beside the wall";
    EXPECT_FALSE(path.contains(QPointF(7, 31))) << "beyond the bottom corner";
}

TEST(TarrowShape, NotchOutlineStartsFromTheRectOrigin)
{
    expectSegments(TarrowShape{notch, 6, 14}.path(QRectF(10, 5, 100, 32)).translated(-10, -5),
                   segments(TarrowShape{notch, 6, 14}.path(QRectF(0, 0, 100, 32))));
}

TEST(TarrowShape, FloatingOutlineIsAClosedRoundedRectangleWithClampedRadii)
{
    const QRectF rect(0, 0, 120, 32);
    // Each end is two curves meeting at mid-height.
    const std::vector<Segment> pill = {
        {{16, 0}, std::nullopt},       {{104, 0}, std::nullopt}, {{120, 16}, QPointF(120, 0)},
        {{104, 32}, QPointF(120, 32)}, {{16, 32}, std::nullopt}, {{0, 16}, QPointF(0, 32)},
        {{16, 0}, QPointF(0, 0)},
    };
    // Half the height is 16, so a radius of 40 has to clamp to the same pill.
    for (const double radius : {16.0, 40.0}) {
        SCOPED_TRACE(radius);
        expectSegments(TarrowShape{floating, radius, radius}.path(rect), pill);
    }

    struct Case {
        TarrowShape shape;
        QPointF point;
        bool inside;
    };
    // Negative radii act as zero and leave square corners. The last two rows show that the top and
    // bottom radii work independently.
    for (const auto& [shape, point, inside] : std::initializer_list<Case>{
             {{floating, 16, 16}, {0.5, 0.5}, false},
             {{floating, 16, 16}, {60, 16}, true},
             {{floating, -3, -3}, {0.5, 0.5}, true},
             {{floating, -3, -3}, {119.5, 31.5}, true},
             {{floating, 0, 16}, {0.5, 0.5}, true},
             {{floating, 0, 16}, {0.5, 31.5}, false},
         }) {
        SCOPED_TRACE(testing::Message() << shape.topCornerRadius << "/" << shape.bottomCornerRadius << " at "
                                        << point.x() << "," << point.y());
        EXPECT_EQ(shape.path(rect).contains(point), inside);
    }
}
