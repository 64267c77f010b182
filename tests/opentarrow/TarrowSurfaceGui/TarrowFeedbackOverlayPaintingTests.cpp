/*
 * Renders a TarrowFeedbackOverlay into offscreen images at chosen moments of a play and checks the
 * resulting pixels. The fixture keeps one overlay and one event; a test changes their fields,
 * paints through paintAt or paintAtProgress, and reads channels back with the helpers. Times are
 * offsets from a fixed start, so nothing here waits on a real clock. The expected values follow
 * from the play's progress p, the elapsed time divided by the duration.
 */
#include "TarrowSurface/TarrowFeedbackOverlay.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// The tests pass offsets from this start, so an elapsed time of -0.5 becomes the date 999.5.
constexpr double startSeconds = 1000;
constexpr double launchDuration = 1.1;

// A notch chrome 200 by 40 points with a margin around it for the strokes and the glow; its
// bottom edge runs straight along y = 60 from x = 50 to x = 210.
const QRectF chromeRect(30, 20, 200, 40);
constexpr int bottomEdgeRow = 60;

class TarrowFeedbackOverlayPainting : public testing::Test {
protected:
    TarrowFeedbackOverlay overlay;

    void SetUp() override
    {
        overlay.form = TarrowChromeForm::notch;
        // The two radii together take 6 + 14 = 20 points off each end of the bottom edge, which
        // leaves it straight from 30 + 20 = 50 to 230 - 20 = 210.
        overlay.topCornerRadius = 6;
        overlay.bottomCornerRadius = 14;
        overlay.event = playOf(launchDuration);
    }

    // The plays share one default id and one start, so they differ just in duration and
    // repetition.
    static TarrowFeedbackEvent playOf(double duration, bool repeats = false)
    {
        return {
            .id = Uuid(), .startedAt = Date{startSeconds}, .duration = duration, .tint = Qt::blue, .repeats = repeats};
    }

    QImage paintAt(double elapsed, const QRectF& rect = chromeRect, QColor background = Qt::transparent) const
    {
        QImage image(260, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        QPainter painter(&image);
        overlay.paint(painter, rect, Date{startSeconds + elapsed});
        return image;
    }

    // Scales by the current event's own duration, so overlay.event must be set; with 1.1 seconds,
    // progress 0.5 paints at 0.55.
    QImage paintAtProgress(double progress) const { return paintAt(progress * overlay.event->duration); }
};

// For a premultiplied image QImage::pixel returns the stored value, so colour channels are already
// scaled by alpha: white at half opacity reads about 128 in red.
int maxChannel(const QImage& image, int (*channel)(QRgb))
{
    int result = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            result = std::max(result, channel(image.pixel(x, y)));
        }
    }
    return result;
}

bool isBlank(const QImage& image)
{
    return maxChannel(image, qAlpha) == 0;
}

// The column where the white of the band is brightest along the chrome's bottom edge; the tint
// is blue, so red comes from the white stop alone.
int brightestColumnAlongTheBottomEdge(const QImage& image)
{
    // The strict comparison below keeps the leftmost of equally bright columns, and a row without
    // red gives column 0.
    int brightest = 0;
    for (int x = 0; x < image.width(); ++x) {
        if (qRed(image.pixel(x, bottomEdgeRow)) > qRed(image.pixel(brightest, bottomEdgeRow))) {
            brightest = x;
        }
    }
    return brightest;
}

} // namespace

TEST_F(TarrowFeedbackOverlayPainting, WhiteCentreOfTheBandSweepsFromLeftToRightAsThePlaySwells)
{
    // The band's white centre lies at (1.5p - 0.25) of the outline's width; its brightness
    // follows sin(πp), full at mid-play.
    const int fullBrightness = maxChannel(paintAt(0.55), qRed);
    // 0.55 is half of 1.1, where sin(πp) is 1, so the white peaks near 191. The measured peak, not
    // this nominal one, scales the brightness ratios below.
    EXPECT_NEAR(fullBrightness, 0.75 * 255, 15);
    for (const double progress : {0.3, 0.5, 0.7}) {
        SCOPED_TRACE(progress);
        const QImage image = paintAtProgress(progress);
        // Progress 0.3, 0.5 and 0.7 give x = 70, 130 and 190, which stay on the straight part of
        // the edge.
        const double expectedX = chromeRect.left() + (1.5 * progress - 0.25) * chromeRect.width();
        const int centre = brightestColumnAlongTheBottomEdge(image);
        EXPECT_NEAR(centre, expectedX, 2);
        // Progress 0.3 and 0.7 both expect sin(0.3π), about 0.81 of the peak, though the band sits
        // at opposite ends.
        EXPECT_NEAR(static_cast<double>(qRed(image.pixel(centre, bottomEdgeRow))) / fullBrightness,
                    std::sin(std::numbers::pi * progress), 0.03);
    }
    EXPECT_NEAR(brightestColumnAlongTheBottomEdge(paintAt(0.55)), chromeRect.center().x(), 2);
}

TEST_F(TarrowFeedbackOverlayPainting, DrawsNothingBeforeTheStartOrFromTheEndOfAPlay)
{
    // Both ends are tested exactly: a play is blank at 0.0 and already blank again at its full
    // duration.
    for (const double elapsed : {-0.5, 0.0, launchDuration, 1.5}) {
        SCOPED_TRACE(elapsed);
        EXPECT_TRUE(isBlank(paintAt(elapsed)));
    }
    EXPECT_FALSE(isBlank(paintAt(0.1)));
}

TEST_F(TarrowFeedbackOverlayPainting, ReducedMotionDrawsOnlyTheTintedOutlineSwellingAndFading)
{
    overlay.reduceMotion = true;
    struct Case {
        double progress;
        double expectedMaxAlpha;
    };
    // The outline's alpha is 0.7 sin(πp), so the cases expect about 178, 126 and 55 out of 255.
    for (const auto& [progress, expectedMaxAlpha] :
         std::vector<Case>{{0.5, 0.7 * 255},
                           {0.25, 0.7 * std::sin(std::numbers::pi / 4) * 255},
                           {0.9, 0.7 * std::sin(0.9 * std::numbers::pi) * 255}}) {
        SCOPED_TRACE(progress);
        const QImage image = paintAtProgress(progress);
        EXPECT_NEAR(maxChannel(image, qAlpha), expectedMaxAlpha, 3);
        EXPECT_EQ(maxChannel(image, qRed), 0) << "no white sweep";
        // Three points outside the bottom edge: beyond the 4-point stroke, within the glow's reach.
        EXPECT_EQ(qAlpha(image.pixel(130, bottomEdgeRow + 3)), 0) << "no blurred glow";
    }

    // Without this counter-check the zero alpha above could merely mean that the probed point is
    // out of the glow's reach.
    overlay.reduceMotion = false;
    EXPECT_GT(qAlpha(paintAtProgress(0.5).pixel(130, bottomEdgeRow + 3)), 0) << "the glow reaches there";
    overlay.reduceMotion = true;
    overlay.event->respectsReduceMotion = false;
    EXPECT_GT(maxChannel(paintAtProgress(0.5), qRed), 0) << "an event that ignores the setting shimmers";
}

TEST_F(TarrowFeedbackOverlayPainting, OnlyBrightensWhatLiesBeneath)
{
    const QColor grey(60, 60, 60);
    struct Case {
        bool reduceMotion;
        double expectedBlue;
    };
    // The plain outline adds its 0.7 of the tint; the shimmer more than fills the channel.
    for (const auto& [reduceMotion, expectedBlue] : std::vector<Case>{{false, 255}, {true, 60 + 0.7 * 255}}) {
        SCOPED_TRACE(reduceMotion);
        overlay.reduceMotion = reduceMotion;
        const QImage image = paintAt(0.55, chromeRect, grey);
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                darkest = std::min({darkest, qRed(pixel), qGreen(pixel), qBlue(pixel)});
            }
        }
        // Adding light leaves 60 as the minimum. Ordinary blending of blue at 0.7 would pull red
        // and green down to 60 × 0.3 = 18.
        EXPECT_EQ(darkest, grey.red());
        EXPECT_NEAR(qBlue(image.pixel(130, bottomEdgeRow)), expectedBlue, 2) << "tint added to the grey";
    }
}

TEST_F(TarrowFeedbackOverlayPainting, RepeatingPlayDrawsTheSameCycleAgain)
{
    // With a 2 second cycle, 2.7 and 40.7 are 1 and 20 whole cycles after 0.7; a play that did not
    // repeat would be blank at both.
    overlay.event = playOf(2, true);
    const QImage firstCycle = paintAt(0.7);
    EXPECT_FALSE(isBlank(firstCycle));
    EXPECT_EQ(paintAt(2.7), firstCycle);
    EXPECT_EQ(paintAt(40.7), firstCycle);
    // A different phase must look different, or a frozen picture would pass the comparisons above.
    EXPECT_NE(paintAt(1.2), firstCycle);
}

TEST_F(TarrowFeedbackOverlayPainting, UnplayableDurationsDrawNothing)
{
    // The plays repeat, so a blank image cannot come from the play having ended. The last duration
    // is finite and positive, yet refused as well.
    for (const double duration :
         {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 2e10}) {
        SCOPED_TRACE(duration);
        overlay.event = playOf(duration, true);
        EXPECT_TRUE(isBlank(paintAt(0.5)));
    }
    overlay.event.reset();
    EXPECT_TRUE(isBlank(paintAt(0.5)));
}

TEST_F(TarrowFeedbackOverlayPainting, PaintsLikeAFreshOverlayAfterTheTintSizeOrFormChange)
{
    // The image is dropped: this paint is there so that anything the overlay keeps from the blue
    // notch could leak into the next one.
    paintAtProgress(0.5);
    overlay.event->tint = Qt::red;
    overlay.form = TarrowChromeForm::floating;
    const QRectF smaller(40, 30, 150, 30);
    const QImage reused = paintAt(0.55, smaller);

    TarrowFeedbackOverlay fresh;
    fresh.event = overlay.event;
    fresh.form = overlay.form;
    fresh.topCornerRadius = overlay.topCornerRadius;
    fresh.bottomCornerRadius = overlay.bottomCornerRadius;
    QImage expected(260, 100, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        // The block ends the painter before the image is compared.
        QPainter painter(&expected);
        fresh.paint(painter, smaller, Date{startSeconds + 0.55});
    }
    EXPECT_EQ(reused, expected);
}

// A frame of the play repaints only the band along the outline: nothing it paints lies outside.
TEST_F(TarrowFeedbackOverlayPainting, PaintsNothingOutsideTheBandAFrameRepaints)
{
    const QRectF large(40, 10, 320, 220);
    const QRect paintArea(0, 0, 400, 260);
    for (const TarrowChromeForm form : {TarrowChromeForm::notch, TarrowChromeForm::floating}) {
        for (const bool reduceMotion : {false, true}) {
            overlay.form = form;
            overlay.topCornerRadius = form == TarrowChromeForm::notch ? 10 : 24;
            overlay.bottomCornerRadius = 24;
            overlay.reduceMotion = reduceMotion;
            overlay.event->respectsReduceMotion = true;
            const QRegion band = overlay.paintedBand(large, paintArea, 1.0);
            // Without a hollow middle, a band covering the whole area would pass the pixel check
            // below.
            EXPECT_FALSE(band.contains(large.center().toPoint())) << "the middle of the chrome is left alone";
            for (const double progress : {0.2, 0.5, 0.8}) {
                QImage image(paintArea.size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                {
                    QPainter painter(&image);
                    overlay.paint(painter, large, Date{startSeconds + progress * overlay.event->duration});
                }
                int outside = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        // The condition adds 0 or 1, so a failure reports one count per image
                        // instead of one message per pixel.
                        outside += qAlpha(image.pixel(x, y)) > 0 && !band.contains(QPoint(x, y));
                    }
                }
                EXPECT_EQ(outside, 0) << "form " << int(form) << ", reduced motion " << reduceMotion << ", progress "
                                      << progress;
            }
        }
    }
}
