/*
 * Tests loading animations at two levels: the element lists that OrvaneLoadingAnimation computes
 * from a style, a time and a palette, and the pixels that OrvaneLoadingPainter draws from such
 * lists. Most tests fetch a frame through frameOf and compare sizes, centres, colours and
 * opacities within a tolerance, while the comet test paints the animation and reads alpha values.
 * The painter keeps blurred layers between calls, and that store is shared by the painter tests.
 * They therefore call discardKeptLayers before drawing a reference image, then draw again with
 * layers kept and expect exactly equal pixels.
 */
#include "DesignSystem/Loading/OrvaneLoadingAnimation.h"
#include "DesignSystem/Loading/OrvaneLoadingPainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using Element = OrvaneLoadingElement;

// One palette serves all the tests here, so expected colours can be read from its fields instead
// of being written out as numbers.
const OrvaneLoadingPalette palette = OrvaneLoadingPalette::fromAccent(QColor(10, 132, 255));

std::vector<Element> frameOf(OrvaneLoadingStyle style, double t)
{
    // The list is returned by value, so it outlives the temporary animation it comes from.
    return OrvaneLoadingAnimation(style, t, palette).elements();
}

::testing::AssertionResult near(double a, double b, double tolerance = 1e-6)
{
    // The bound is inclusive. A NaN on either side makes the comparison false, so a coordinate
    // that was computed as NaN fails the test instead of slipping through.
    if (std::abs(a - b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << a << " vs " << b;
}

// Compares channel fractions instead of using QColor's ==, which also tells an HSV colour from an
// RGB one of the same shade. The tolerance of 0.001 is about a quarter of an 8-bit step (1/255 ≈
// 0.0039), so colours one such step apart still count as different.
bool sameColor(const QColor& a, const QColor& b)
{
    return near(a.redF(), b.redF(), 1e-3) && near(a.greenF(), b.greenF(), 1e-3) && near(a.blueF(), b.blueF(), 1e-3)
           && near(a.alphaF(), b.alphaF(), 1e-3);
}

// Whether two frames draw the same, up to the rounding of times near 10⁹ seconds.
::testing::AssertionResult sameFrame(const std::vector<Element>& a, const std::vector<Element>& b)
{
    // Shadows the file's near with a wider tolerance. Around 819'000'000 a double can only step by
    // about 1.2e-7 seconds, and that rounding grows with the speed of whatever is being animated,
    // so 1e-6 would leave little room.
    const auto near = [](double x, double y) { return ::near(x, y, 1e-4); };
    // Must come before the loop, which indexes both lists with the positions of the first.
    if (a.size() != b.size()) {
        return ::testing::AssertionFailure() << "element counts differ";
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Element& x = a[i];
        const Element& y = b[i];
        const QTransform& s = x.transform;
        const QTransform& t = y.transform;
        // Six transform entries cover turn, scale and shift. Together with shape, size, opacity,
        // paint colours and the overlay's horizontal offset, they decide what sameFrame calls
        // equal; the other fields take no part.
        const bool geometry = x.shape == y.shape && near(x.size.width(), y.size.width())
                              && near(x.size.height(), y.size.height()) && near(x.opacity, y.opacity)
                              && near(s.m11(), t.m11()) && near(s.m12(), t.m12()) && near(s.m21(), t.m21())
                              && near(s.m22(), t.m22()) && near(s.dx(), t.dx()) && near(s.dy(), t.dy());
        bool colors = x.paint.colors.size() == y.paint.colors.size();
        // The flag in the loop condition keeps y's colours from being indexed when the counts
        // differ, and ends the loop at the first mismatch.
        for (std::size_t c = 0; colors && c < x.paint.colors.size(); ++c) {
            colors = sameColor(x.paint.colors[c], y.paint.colors[c]);
        }
        // Presence is compared first, so once x has an overlay, y is known to have one too and
        // both can be dereferenced.
        const bool overlay = x.overlay.has_value() == y.overlay.has_value()
                             && (!x.overlay || near(x.overlay->offset.x(), y.overlay->offset.x()));
        if (!geometry || !colors || !overlay) {
            return ::testing::AssertionFailure() << "element " << i << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(OrvaneLoadingAnimation, StarlightWaveAtTimeZero)
{
    const auto elements = frameOf(OrvaneLoadingStyle::starlightWave, 0);
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].shape, Element::ShapeKind::capsule);
    EXPECT_EQ(elements[0].blurRadius, 2.8);
    // The values fit three waves of 0.5 + 0.5 sin, a third of a cycle apart: 0.5, 0.067 and 0.933.
    // Sizes follow 4.7 + 1.1 · wave, so 0.067 gives 4.77, and offsets follow 2.9 · wave − 1.45, so
    // 0.933 gives 1.26.
    const double sizes[] = {5.25, 4.77, 5.73};
    const double offsets[] = {0, -1.26, 1.26};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Element 0 is the blurred capsule behind the stars, hence the shift by one.
        const Element& star = elements[static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(star.shape, Element::ShapeKind::sparkle);
        EXPECT_TRUE(near(star.size.width(), sizes[i], 0.005));
        EXPECT_TRUE(near(star.centre().y(), offsets[i], 0.005));
    }
    EXPECT_TRUE(sameColor(elements[1].paint.colors.front(), palette.warmNeighbor));
    // The row is laid out left to right, 1.9 points apart, centred.
    const double left = elements[1].centre().x() - elements[1].size.width() / 2;
    // Three widths and two gaps add up to about 19.55, so the outer edges lie near ±9.78. The
    // middle star's centre is then near −0.24, not 0, because its neighbours differ in size; that
    // is why the edges are compared.
    const double right = elements[3].centre().x() + elements[3].size.width() / 2;
    EXPECT_TRUE(near(left, -right));
    EXPECT_TRUE(near(elements[2].centre().x() - elements[1].centre().x(), 5.25 / 2 + 1.9 + 4.77 / 2, 0.01));
}

TEST(OrvaneLoadingAnimation, StarlightWaveStillFrame)
{
    const auto elements = frameOf(OrvaneLoadingStyle::starlightWave, 0.125);
    // Wave and phase are not fields of an element; they lead to the expected glow alpha and
    // colour. They are tied by wave = 0.5 + 0.5 sin(2π · phase): phase 0.131 gives 0.867. The
    // phases again lie a third apart.
    const struct {
        double wave, phase, size, offset, opacity;
    } stars[] = {
        {0.867, 0.131, 5.65, 1.06, 0.97},
        {0.022, 0.798, 4.72, -1.38, 0.78},
        {0.610, 0.465, 5.37, 0.32, 0.91},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Element& star = elements[static_cast<std::size_t>(i) + 1];
        const auto& expected = stars[i];
        EXPECT_TRUE(near(star.size.width(), expected.size, 0.006));
        EXPECT_TRUE(near(star.centre().y(), expected.offset, 0.006));
        EXPECT_TRUE(near(star.opacity, expected.opacity, 0.006));
        const QColor color = palette.starlightColor(expected.phase);
        EXPECT_TRUE(near(star.paint.colors.front().redF(), color.redF(), 0.01));
        EXPECT_TRUE(near(star.paint.colors.front().greenF(), color.greenF(), 0.01));
        // Stops the test before the lines below dereference a missing glow.
        ASSERT_TRUE(star.glow);
        // The glow's alpha runs from 0.24 to 0.60 with the wave; for the first star it is 0.24 +
        // 0.36 · 0.867 ≈ 0.55.
        EXPECT_TRUE(near(star.glow->color.alphaF(), 0.24 + 0.36 * expected.wave, 0.006));
        EXPECT_EQ(star.glow->radius, 1.2);
    }
}

TEST(OrvaneLoadingAnimation, EveryStyleLooksTheSameAWholePeriodLater)
{
    // Times of the wall clock in use (seconds since 2001) as well as small ones.
    const double times[] = {0.3, 7.77, 819'000'000.4};
    for (const OrvaneLoadingStyle style : allLoadingStyles()) {
        const double period = OrvaneLoadingAnimation::period(style);
        for (const double t : times) {
            SCOPED_TRACE(testing::Message() << "style " << rawValue(style) << " at " << t);
            // Two empty frames would count as the same, so the periodicity check needs this one
            // first.
            EXPECT_FALSE(frameOf(style, t).empty());
            EXPECT_TRUE(sameFrame(frameOf(style, t), frameOf(style, t + 3 * period)));
            // Shifts by about 0.27 of a period, away from simple fractions such as a half or a
            // third, at which a symmetric figure can coincide with itself.
            EXPECT_FALSE(sameFrame(frameOf(style, t), frameOf(style, t + period / 3.7))) << "it moves";
        }
    }
}

TEST(OrvaneLoadingAnimation, OrbitsTurnClockwiseFromTheTop)
{
    const double quarter = OrvaneLoadingAnimation::period(OrvaneLoadingStyle::orbit) / 4;
    const Element start = frameOf(OrvaneLoadingStyle::orbit, 0)[1];
    const Element later = frameOf(OrvaneLoadingStyle::orbit, quarter)[1];
    // Coordinates are relative to the frame's centre and y grows downwards, so (0, −6.5) is the
    // top and (6.5, 0) the right.
    EXPECT_TRUE(near(start.centre().x(), 0));
    EXPECT_TRUE(near(start.centre().y(), -6.5));
    EXPECT_TRUE(near(later.centre().x(), 6.5, 1e-6)) << "a quarter turn later it is at the right";
    EXPECT_TRUE(near(later.centre().y(), 0, 1e-6));
}

TEST(OrvaneLoadingAnimation, SignalRingsGrowFromFourPointsAndFadeOut)
{
    const auto start = frameOf(OrvaneLoadingStyle::signal, 0);
    ASSERT_EQ(start.size(), 4u);
    // A ring's width is 4 + 13 · progress, and the three rings start a third apart: 4, 8.33 and
    // 12.67.
    EXPECT_TRUE(near(start[0].size.width(), 4));
    EXPECT_TRUE(near(start[0].paint.colors.front().alphaF(), palette.base.alphaF(), 1e-3));
    EXPECT_TRUE(near(start[1].size.width(), 4 + 13 / 3.0));
    EXPECT_TRUE(near(start[2].size.width(), 4 + 26 / 3.0));
    EXPECT_EQ(start[3].shape, Element::ShapeKind::circle);
    EXPECT_FALSE(start[3].stroke) << "the centre dot is in front";

    // Stops just short of the period. At the full period the ring's progress is back at 0 and its
    // width at 4 instead of 17.
    const auto ending =
        frameOf(OrvaneLoadingStyle::signal, OrvaneLoadingAnimation::period(OrvaneLoadingStyle::signal) - 1e-7);
    EXPECT_TRUE(near(ending[0].size.width(), 17, 1e-4));
    EXPECT_TRUE(near(ending[0].paint.colors.front().alphaF(), 0, 1e-3));
}

TEST(OrvaneLoadingAnimation, ShootingStarIsHiddenAtEachStartAndFullyShownHalfWay)
{
    const double period = OrvaneLoadingAnimation::period(OrvaneLoadingStyle::shootingStar);
    // The later start checks that whole cycles drop out of the time, not just that time 0 is
    // hidden.
    for (const double cycleStart : {0.0, 5 * period}) {
        const auto start = frameOf(OrvaneLoadingStyle::shootingStar, cycleStart);
        EXPECT_TRUE(near(start[0].opacity, 0, 1e-6));
        EXPECT_TRUE(near(start[1].opacity, 0, 1e-6));
        const auto middle = frameOf(OrvaneLoadingStyle::shootingStar, cycleStart + period / 2);
        EXPECT_TRUE(near(middle[0].opacity, 1, 1e-6));
        EXPECT_TRUE(near(middle[1].opacity, 1, 1e-6));
        // Half-way the star is at the centre, eased: from (−4, 5) to (8, −5).
        EXPECT_TRUE(near(middle[1].centre().x(), 2, 1e-6));
        EXPECT_TRUE(near(middle[1].centre().y(), 0, 1e-6));
    }
}

TEST(OrvaneLoadingAnimation, ConstellationStarTurnsLuminousOnlyAboveTheThreshold)
{
    // Star 0's wave value is 0.5 + 0.5 sin(2π · 0.52 t): find the times it crosses 0.62.
    const double crossing = std::asin(0.24) / (2 * std::numbers::pi * 0.52);
    const struct {
        double t;
        bool luminous;
    } cases[] = {{crossing - 1e-6, false}, {crossing + 1e-6, true}, {0, false}, {0.48, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const auto elements = frameOf(OrvaneLoadingStyle::constellation, c.t);
        ASSERT_EQ(elements.size(), 4u);
        EXPECT_EQ(elements[0].shape, Element::ShapeKind::polyline);
        EXPECT_TRUE(sameColor(elements[1].paint.colors.front(), c.luminous ? palette.luminous : palette.coolNeighbor));
    }
    const auto elements = frameOf(OrvaneLoadingStyle::constellation, 0);
    // The points are relative to the frame's centre (10, 10): (4, 14) becomes (−6, 4). The stars
    // follow the line in the list, in the order of its points.
    EXPECT_EQ(elements[0].points, (std::vector<QPointF>{{-6, 4}, {0, -3}, {6, 2}}))
        << "(4, 14), (10, 7), (16, 12) in the frame";
    EXPECT_TRUE(near(elements[1].centre().x(), -6));
    EXPECT_TRUE(near(elements[2].centre().y(), -3));
}

TEST(OrvaneLoadingAnimation, DiamondCentreDotNeitherTurnsNorScales)
{
    const auto elements = frameOf(OrvaneLoadingStyle::diamond, 0.4);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_TRUE(elements[1].transform.isIdentity());
    // Shows that the diamond itself is turned or scaled at this instant, so the dot's identity
    // transform is not merely a moment of rest.
    EXPECT_FALSE(elements[0].transform.isIdentity());
}

TEST(OrvaneLoadingAnimation, TrimmedArcsRunClockwiseFromTheRightWithTheirGradient)
{
    // The comet at t = 0 keeps 5 % … 62 % of its ring: clockwise from 3 o'clock past the bottom to
    // the upper left. Its gradient runs clockwise too: faint at the bottom, the accent at the left.
    constexpr int scale = 8;
    QImage image(20 * scale, 20 * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the check at the top of the ring needs a true zero.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        OrvaneLoadingAnimation(OrvaneLoadingStyle::comet, 0, palette).paint(painter, QRectF(0, 0, 20, 20));
    }
    // Takes positions in the 20-point frame: (3, 10) reads pixel (24, 80).
    const auto alphaAt = [&](double x, double y) { return qAlpha(image.pixel(int(x * scale), int(y * scale))); };
    // Clockwise from the right, the bottom is at 25 %, the left at 50 % and the top at 75 %, so
    // only the top lies outside 5 % … 62 %.
    EXPECT_EQ(alphaAt(10, 3), 0) << "the top of the ring is trimmed away";
    EXPECT_GT(alphaAt(3, 10), 200) << "the left, half-way round, is in the accent";
    EXPECT_GT(alphaAt(10, 17), 20) << "the bottom is drawn";
    EXPECT_LT(alphaAt(10, 17), alphaAt(3, 10)) << "and fainter, early in the gradient";
}

namespace {

QImage drawn(const std::vector<Element>& elements, QPointF centre = QPointF(20, 20), double ratio = 1)
{
    // The image is always 40 points square. With a ratio of 2 it has 80 × 80 pixels and the
    // painter still works in points, so the centre (20, 20) lands on pixel (40, 40).
    QImage image(QSize(40, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    OrvaneLoadingPainter::paint(painter, elements, centre);
    return image;
}

Element blurredCapsule()
{
    Element capsule{.shape = Element::ShapeKind::capsule,
                    .size = QSizeF(16, 6),
                    .paint = Element::Paint::solid(QColor(40, 90, 200, 90))};
    capsule.blurRadius = 2.8;
    return capsule;
}

} // namespace

// The wave's frames drawn again, with the kept blurred layers, look as when every layer was
// blurred afresh, also where the frame lands elsewhere.
TEST(OrvaneLoadingPainter, KeptLayersDrawTheWaveAsAFreshBlurDoes)
{
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        for (const double time : {0.0, 0.3, 0.71}) {
            SCOPED_TRACE(time);
            const auto elements = frameOf(OrvaneLoadingStyle::starlightWave, time);
            OrvaneLoadingPainter::discardKeptLayers();
            const QImage fresh = drawn(elements, QPointF(20, 20), ratio);
            // Nothing is discarded in between, so this second drawing can use the layers kept by
            // the first.
            EXPECT_EQ(drawn(elements, QPointF(20, 20), ratio), fresh);
            const QImage moved = drawn(elements, QPointF(23, 18), ratio);
            // Cuts out the area shifted by the same (3, −2) points, which is (6, −4) pixels at
            // ratio 2. Whole pixels allow an exact comparison. QImage::copy fills what lies
            // outside the image with transparent pixels, matching the empty margin of the fresh
            // drawing.
            EXPECT_EQ(moved.copy(QRect(QPoint(3, -2) * ratio, fresh.size())), fresh);
        }
    }
}

// A layer that differs from a kept one in anything it draws is blurred afresh.
TEST(OrvaneLoadingPainter, ALayerThatDiffersFromAKeptOneIsBlurredAfresh)
{
    const Element capsule = blurredCapsule();
    struct Case {
        const char* name;
        std::function<void(Element&)> change;
        double ratio = 1;
    };
    // Each case departs from the capsule in one respect; the last leaves the element alone and
    // changes only the pixel ratio.
    const Case cases[] = {
        {"colour", [](Element& e) { e.paint = Element::Paint::solid(QColor(200, 40, 90, 90)); }},
        {"size", [](Element& e) { e.size = QSizeF(12, 6); }},
        {"transform", [](Element& e) { e.transform.rotate(30); }},
        {"blur radius", [](Element& e) { e.blurRadius = 1.2; }},
        {"glow in place of the blur",
         [](Element& e) {
             // The glow repeats the capsule's colour and blur radius, so only the kind of layer
             // tells the two apart.
             e.blurRadius = 0;
             e.glow = Element::Glow{QColor(40, 90, 200, 90), 2.8};
         }},
        {"pixel scale", [](Element&) {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Element changed = capsule;
        c.change(changed);
        OrvaneLoadingPainter::discardKeptLayers();
        const QImage fresh = drawn({changed}, QPointF(20, 20), c.ratio);
        OrvaneLoadingPainter::discardKeptLayers();
        // Leaves the unchanged capsule's layer as the kept one. If the lookup ignored the changed
        // property, that layer would be drawn below and the image would differ from the fresh one.
        drawn({capsule});
        EXPECT_EQ(drawn({changed}, QPointF(20, 20), c.ratio), fresh);
    }
}

// The element's opacity is applied as the kept layer lands.
TEST(OrvaneLoadingPainter, AKeptLayerLandsAtTheElementsOpacity)
{
    Element faint = blurredCapsule();
    faint.opacity = 0.4;
    OrvaneLoadingPainter::discardKeptLayers();
    const QImage fresh = drawn({faint});
    OrvaneLoadingPainter::discardKeptLayers();
    // Keeps a layer made at full opacity. The faint element must still match its own fresh
    // drawing, so opacity must not be baked into the layer.
    drawn({blurredCapsule()});
    EXPECT_EQ(drawn({faint}), fresh);
}
