/*
 * Checks how content appears through a transition of opacity, blur and scale, and how the blur
 * itself treats pixels. The transition tests paint a snapshot on a transparent canvas at a given
 * progress and measure the result by its alpha, or compare whole images where exact equality is
 * required. The blur tests work on images directly: how far the blur reaches, whether it keeps the
 * total alpha, whether rows and columns are treated alike, and whether a partial blur agrees with
 * the full one. Progress 0 is the hidden start and progress 1 the content in place.
 */
#include "TarrowSurface/TarrowContentTransition.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// 120 by 40 points of content laid out with a margin of 20 around it, so that scaled and
// blurred paintings can be measured against the content's edges.
const QRectF target(20, 20, 120, 40);

QImage canvas()
{
    // The size is that of the target plus its margin of 20 on each side: 120 + 40 by 40 + 40.
    QImage image(160, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage solidSnapshot()
{
    QImage snapshot(120, 40, QImage::Format_ARGB32_Premultiplied);
    snapshot.fill(Qt::darkCyan);
    return snapshot;
}

// Content with detail in every pixel, so that any resampling or blending shows.
QImage patternedSnapshot()
{
    QImage snapshot(120, 40, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < snapshot.height(); ++y) {
        for (int x = 0; x < snapshot.width(); ++x) {
            // Alpha stays between 128 and 255, so no pixel is fully transparent and hides its
            // colour.
            const int alpha = 128 + (x * 7 + y * 13) % 128;
            snapshot.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, alpha)));
        }
    }
    return snapshot;
}

QImage paint(const TarrowContentTransition& transition, const QImage& snapshot, const QRectF& rect, double progress)
{
    QImage image = canvas();
    QPainter painter(&image);
    // No buffers are passed here, which makes this the frame drawn alone that the reused buffers
    // are compared with.
    transition.paint(painter, snapshot, rect, progress);
    return image;
}

// Where the painted alpha along a line first and last reaches half of its highest value: the
// content's edges, blur or not, to within a pixel.
std::pair<double, double> halfAlphaEdges(const std::function<int(int)>& alphaAt, int length)
{
    int highest = 0;
    for (int index = 0; index < length; ++index) {
        highest = std::max(highest, alphaAt(index));
    }
    const double half = highest / 2.0;
    const auto crossing = [&](int inside, int outside) {
        // Interpolates between the two pixel centres around the half value. With alpha 128 at
        // index 20 and 0 at index 19, half is 64 and the edge is 19 + 0.5 + 1 × 64 / 128 = 20, the
        // target's left edge.
        const double a = alphaAt(inside), b = alphaAt(outside);
        // Pixel centres lie at index + 0.5.
        return outside + 0.5 + (inside - outside) * (half - b) / (a - b);
    };
    // The line has to start and end below half of its highest alpha, as the canvas margin ensures.
    // Otherwise first - 1 would be -1, or last + 1 would equal the length, and alphaAt would be
    // asked for a pixel outside the image.
    int first = 0;
    while (alphaAt(first) < half) {
        ++first;
    }
    int last = length - 1;
    while (alphaAt(last) < half) {
        --last;
    }
    return {crossing(first, first - 1), crossing(last, last + 1)};
}

struct NamedTransition {
    const char* name;
    TarrowContentTransition transition;
};

const std::vector<NamedTransition> allTransitions{
    {"compact leading slot", TarrowContentTransition::compactLeadingSlot()},
    {"compact trailing slot", TarrowContentTransition::compactTrailingSlot()},
    {"expanded content", TarrowContentTransition::expandedContent()},
};

} // namespace

TEST(TarrowContentTransition, InPlaceLeavesTheSnapshotPixelForPixel)
{
    const QImage snapshot = patternedSnapshot();
    // Placed at the origin in its own size, the snapshot needs no shift or scaling, so exact
    // equality can be asked for.
    const QRectF atOrigin(QPointF(0, 0), snapshot.size());
    for (const auto& [name, transition] : allTransitions) {
        SCOPED_TRACE(name);
        EXPECT_EQ(paint(transition, snapshot, atOrigin, 1).copy(atOrigin.toRect()), snapshot);
        // The parts are checked on their own as well: at rest the blur returns the same pixels and
        // the scale is the identity transform.
        EXPECT_EQ(transition.identity.blur.applied(snapshot), snapshot);
        EXPECT_TRUE(transition.identity.scale.transform(target).isIdentity());
    }
}

TEST(TarrowContentTransition, FramesDrawnInKeptBuffersLookAsFramesDrawnAlone)
{
    // A run's frames reuse their buffers while the blurred layer grows and shrinks with the
    // progress; nothing of an earlier frame may show in a later one.
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // The snapshot keeps its size of 120 by 40 points: at ratio 2 it has 240 by 80 pixels.
        // Buffers are renewed for each transition but shared by all the progress values below.
        QImage snapshot = patternedSnapshot().scaled(QSize(120, 40) * ratio);
        snapshot.setDevicePixelRatio(ratio);
        for (const auto& [name, transition] : allTransitions) {
            SCOPED_TRACE(name);
            TarrowContentTransition::Buffers buffers;
            // The values go up and then down again, so a large blurred layer follows a small one
            // as well as the other way round.
            for (const double progress : {0.1, 0.5, 0.8, 0.95, 0.3, 0.7, 0.05}) {
                QImage kept = canvas();
                {
                    // The inner scope ends the painter before the image is compared.
                    QPainter painter(&kept);
                    transition.paint(painter, snapshot, target, progress, &buffers);
                }
                EXPECT_EQ(kept, paint(transition, snapshot, target, progress)) << "at " << progress;
            }
        }
    }
}

TEST(TarrowContentTransition, CompactSlotsUnfoldFromTheNotchSideWhileFadingInAndSharpening)
{
    struct Case {
        const char* name;
        TarrowContentTransition transition;
        // The edge that stays put while the slot unfolds: x = 140 for the leading slot and x = 20
        // for the trailing one.
        double notchSideX;
    };
    for (const auto& [name, transition, notchSideX] :
         std::vector<Case>{{"leading", TarrowContentTransition::compactLeadingSlot(), target.right()},
                           {"trailing", TarrowContentTransition::compactTrailingSlot(), target.left()}}) {
        SCOPED_TRACE(name);
        const auto start = transition.appearance(0);
        EXPECT_EQ(start.opacity, 0);
        EXPECT_EQ(start.blur.intensity, 6);
        // Mapping the target through the starting scale shows where it folds to: a line without
        // width on the notch side, in full height.
        const QRectF folded = start.scale.transform(target).mapRect(target);
        EXPECT_DOUBLE_EQ(folded.width(), 0);
        EXPECT_DOUBLE_EQ(folded.left(), notchSideX);
        EXPECT_EQ(folded.height(), target.height());
        // Progress outside 0 to 1 is clamped, so a value that overshoots gives the state at the
        // nearer end.
        EXPECT_EQ(transition.appearance(-1), start);
        EXPECT_EQ(transition.appearance(2), transition.appearance(1));

        const auto halfway = transition.appearance(0.5);
        EXPECT_DOUBLE_EQ(halfway.opacity, 0.5);
        // The blur falls evenly with the progress, from 6 at the start to 3 halfway.
        EXPECT_DOUBLE_EQ(halfway.blur.intensity, 3);
        const QImage image = paint(transition, solidSnapshot(), target, 0.5);
        const int row = static_cast<int>(target.center().y());
        const auto [left, right] = halfAlphaEdges([&](int x) { return qAlpha(image.pixel(x, row)); }, image.width());
        // Halfway the slot is 60 wide. The leading one spans 80 to 140 and the trailing one 20 to
        // 80, and the blur leaves the half-alpha points on these edges.
        const double halfWidth = target.width() / 2;
        EXPECT_NEAR(left, notchSideX == target.left() ? target.left() : target.right() - halfWidth, 1);
        EXPECT_NEAR(right, notchSideX == target.left() ? target.left() + halfWidth : target.right(), 1);
        // The middle lies too far from every edge for the blur to thin it out, so the opacity
        // alone sets its alpha: about 127.5.
        EXPECT_NEAR(qAlpha(image.pixel(static_cast<int>((left + right) / 2), row)), 0.5 * 255, 3);
        EXPECT_GT(qAlpha(image.pixel(static_cast<int>(right) + 3, row)), 0) << "the blur spreads past the edge";
    }
}

TEST(TarrowContentTransition, ExpandedContentDropsFromItsTopEdge)
{
    const auto transition = TarrowContentTransition::expandedContent();
    const QRectF start = transition.appearance(0).scale.transform(target).mapRect(target);
    EXPECT_DOUBLE_EQ(start.top(), target.top());
    // The content starts at 28.8 of its 40 points of height and in full width, with its top edge
    // fixed.
    EXPECT_DOUBLE_EQ(start.height(), 0.72 * target.height());
    EXPECT_DOUBLE_EQ(start.width(), target.width());

    for (const double progress : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(progress);
        const QImage image = paint(transition, solidSnapshot(), target, progress);
        const int column = static_cast<int>(target.center().x());
        const auto [top, bottom] =
            halfAlphaEdges([&](int y) { return qAlpha(image.pixel(column, y)); }, image.height());
        EXPECT_NEAR(top, target.top(), 1);
        // The height grows evenly from 0.72 to 1. At progress 0.5 the bottom is at 20 + 0.86 × 40
        // = 54.4.
        EXPECT_NEAR(bottom, target.top() + (0.72 + 0.28 * progress) * target.height(), 1);
    }
}

TEST(TarrowBlurModifier, SpreadsTheContentPastItsEdgesKeepingItsAmount)
{
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const int side = static_cast<int>(20 * ratio);
        QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::white);
        square.setDevicePixelRatio(ratio);
        const TarrowBlurModifier blur{4};

        const QImage blurred = blur.applied(square);
        // spread answers in points, so multiplying by the ratio gives the margin in pixels: 12 at
        // ratio 1 and 24 at ratio 2, three times the intensity. The blurred image gains this
        // margin on all four sides.
        const int margin = static_cast<int>(blur.spread(ratio) * ratio);
        EXPECT_EQ(margin, static_cast<int>(12 * ratio));
        ASSERT_EQ(blurred.size(), square.size() + QSize(2 * margin, 2 * margin));
        EXPECT_EQ(blurred.devicePixelRatio(), ratio);

        double amount = 0;
        for (int y = 0; y < blurred.height(); ++y) {
            for (int x = 0; x < blurred.width(); ++x) {
                amount += qAlpha(blurred.pixel(x, y));
            }
        }
        // Blurring moves alpha about without adding or losing any, so the sum over the larger
        // image must match that of the opaque square within 2 percent.
        EXPECT_NEAR(amount / (255.0 * side * side), 1, 0.02);
        const int middle = blurred.height() / 2;
        // The pixel at index margin is the first one inside the old edge, where about half of the
        // blur's weight falls on the square and half outside.
        EXPECT_NEAR(qAlpha(blurred.pixel(margin, middle)), 0.5 * 255, 0.05 * 255) << "half at the old edge";
        EXPECT_LE(qAlpha(blurred.pixel(0, middle)), 2) << "faded out at the reach of the blur";
        // The centre is 2.5σ from each side. A normal distribution holds about 0.9876 of its
        // weight within that distance, and both directions together give 0.9876² ≈ 0.975.
        EXPECT_NEAR(qAlpha(blurred.pixel(blurred.width() / 2, middle)), 0.975 * 255, 5)
            << "the centre of a square 5σ wide";
    }
}

TEST(TarrowBlurModifier, BlursColumnsAsItBlursRows)
{
    // A picture with detail everywhere, and the same picture turned over its diagonal: blurred,
    // each is the other turned over, up to the rounding of each pass (rows and columns take
    // turns in another order).
    QImage picture(37, 23, QImage::Format_ARGB32_Premultiplied);
    QImage turned(23, 37, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel =
                qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, 64 + (x * 7 + y * 13) % 192));
            picture.setPixel(x, y, pixel);
            // x and y change places, which makes this the mirror image over the diagonal. The
            // unequal sides, 37 and 23, also reveal a mix-up of width and height.
            turned.setPixel(y, x, pixel);
        }
    }
    for (const double intensity : {0.8, 2.0, 4.5}) {
        SCOPED_TRACE(intensity);
        const TarrowBlurModifier blur{intensity};
        const QImage blurred = blur.applied(picture);
        const QImage blurredTurned = blur.applied(turned);
        ASSERT_EQ(blurredTurned.size(), blurred.size().transposed());
        int largestDifference = 0;
        for (int y = 0; y < blurred.height(); ++y) {
            for (int x = 0; x < blurred.width(); ++x) {
                const QRgb one = blurred.pixel(x, y);
                const QRgb other = blurredTurned.pixel(y, x);
                // Takes the four 8-bit channels of a pixel one by one, since a difference of the
                // packed values would say nothing about a single channel.
                for (const int shift : {0, 8, 16, 24}) {
                    largestDifference = std::max(largestDifference,
                                                 std::abs(int((one >> shift) & 0xff) - int((other >> shift) & 0xff)));
                }
            }
        }
        EXPECT_LE(largestDifference, 3);
    }
}

TEST(TarrowBlurModifier, WorksOutTheNeededPixelsAsTheWholeBlurDoes)
{
    QImage picture(61, 43, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(
                x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, (x * 7 + y * 13) % 256)));
        }
    }
    for (const double intensity : {0.8, 2.0, 4.5}) {
        const TarrowBlurModifier blur{intensity};
        const QImage whole = blur.applied(picture);
        // Inside, against each edge, past the picture, one pixel.
        for (const QRect needed :
             {QRect(20, 15, 12, 9), QRect(0, 0, 30, 20), QRect(40, 30, 40, 40), QRect(33, 21, 1, 1)}) {
            SCOPED_TRACE(testing::Message() << intensity << " inside " << needed.x() << "," << needed.y() << " "
                                            << needed.width() << "×" << needed.height());
            std::vector<std::uint32_t> storage;
            // The rectangle is in the coordinates of the blurred image, margin included. The
            // result has the full size, but only the pixels inside the rectangle are compared.
            const QImage part = blur.applied(picture, storage, needed);
            ASSERT_EQ(part.size(), whole.size());
            // The rectangle may reach past the blurred image when the margin is small, so just the
            // overlap is compared.
            const QRect shown = needed.intersected(whole.rect());
            EXPECT_EQ(part.copy(shown), whole.copy(shown));
        }
    }
}

TEST(TarrowBlurModifier, SaysWhetherItChangesAnImage)
{
    QImage stripes(24, 24, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < stripes.height(); ++y) {
        for (int x = 0; x < stripes.width(); ++x) {
            // Opaque and transparent columns alternate, so each pixel differs from its neighbours
            // as much as it can and even a slight blur changes the picture.
            stripes.setPixel(x, y, x % 2 == 0 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0));
        }
    }
    for (const double ratio : {1.0, 2.0}) {
        for (const double intensity : {0.0, 0.2, 0.3, 0.5, 0.6, 1.0, 3.0}) {
            SCOPED_TRACE(testing::Message() << "intensity " << intensity << " at ratio " << ratio);
            QImage source = stripes;
            source.setDevicePixelRatio(ratio);
            const TarrowBlurModifier blur{intensity};
            const int margin = static_cast<int>(blur.spread(ratio) * ratio);
            // Cutting off the margin brings the result back to the source's size and position;
            // otherwise the two would differ in size alone.
            QImage inner = blur.applied(source).copy(margin, margin, source.width(), source.height());
            inner.setDevicePixelRatio(ratio);
            // blurs must agree with what really happens to the pixels, in both directions: true
            // for an image left as it was is as wrong as false for a changed one.
            EXPECT_EQ(inner != source, blur.blurs(ratio));
        }
    }
    // The intensity counts in points, so 0.5 reaches twice as many pixels at ratio 2 as at ratio
    // 1. There it changes the image, here it does not.
    EXPECT_FALSE(TarrowBlurModifier{0.5}.blurs(1));
    EXPECT_TRUE(TarrowBlurModifier{0.5}.blurs(2));
}
