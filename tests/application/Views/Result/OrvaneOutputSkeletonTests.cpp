/*
 * Checks the loading skeleton's geometry, its sweeping highlight and what the sweep costs. Widths
 * and offsets are pure functions tested with plain numbers. The painting tests show the skeleton
 * in a window, move the fixture's clock by hand and count paints, ticks or thread wake-ups over
 * that span. Counts are taken after the window has settled, so the first paints do not blur them.
 */
#include "Views/Result/OrvaneOutputSkeleton.h"

#include "../ViewContextFixture.h"
#include "DesignSystem/Loading/OrvaneSpinner.h"
#include "PooledThreads.h"
#include "TarrowAnimation/TarrowMotionPreference.h"

#include <QAccessibleInterface>
#include <QPaintEvent>
#include <QThreadPool>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A skeleton in a shown window of its own, with the frame clock the test drives.
struct ShownSkeleton {
    explicit ShownSkeleton(int width = 320)
    {
        // Adding the skeleton to the window's layout makes the window its parent and so its owner.
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(skeleton);
        window.resize(width, 400);
    }

    void show()
    {
        window.show();
        runPendingEvents();
    }

    // The order of these members matters. The skeleton needs the fixture's context when it is
    // created, and on destruction the window goes first and deletes the skeleton while the fixture
    // still exists.
    ViewContextFixture fixture;
    QWidget window;
    OrvaneOutputSkeleton* skeleton = new OrvaneOutputSkeleton(fixture.context, OrvaneAction::summarize);
};

} // namespace

TEST(OrvaneOutputSkeleton, BarsAndHighlightKeepTheirSmallestWidths)
{
    struct Row {
        double width;
        std::array<double, 6> bars;
        double highlight;
    };
    // At 300 the shares apply unchanged: 0.78 * 300 = 234 for the first bar and 0.34 * 300 = 102
    // for the highlight. At 44 / 0.96 even the widest bar only just reaches the minimum of 44. At
    // 20 the minimum wins although it exceeds the width. At 72 / 0.34 the highlight sits exactly
    // on its own minimum of 72.
    const std::vector<Row> rows{
        {300, {234, 288, 258, 276, 222, 162}, 102},
        {44 / 0.96, {44, 44, 44, 44, 44, 44}, 72},
        {20, {44, 44, 44, 44, 44, 44}, 72},
        {72 / 0.34,
         {0.78 * 72 / 0.34, 0.96 * 72 / 0.34, 0.86 * 72 / 0.34, 0.92 * 72 / 0.34, 0.74 * 72 / 0.34, 0.54 * 72 / 0.34},
         72},
    };
    for (const Row& row : rows) {
        const auto bars = OrvaneOutputSkeleton::barWidths(row.width);
        for (std::size_t index = 0; index < bars.size(); ++index) {
            EXPECT_NEAR(bars[index], row.bars[index], 1e-9) << row.width << " bar " << index;
        }
        EXPECT_NEAR(OrvaneOutputSkeleton::highlightWidth(row.width), row.highlight, 1e-9) << row.width;
    }
}

TEST(OrvaneOutputSkeleton, TheSweepFollowsTheDateNotTheMomentItAppeared)
{
    const double width = 300;
    const double highlight = OrvaneOutputSkeleton::highlightWidth(width);
    const auto at = [](double seconds) { return Date::fromSecondsSinceReferenceDate(seconds); };
    // One sweep takes 1.55 seconds and covers 300 + 102 = 402 points, from -102, just outside the
    // left edge, to 300, just past the right one.
    const double step = (width + highlight) / 1.55; // points a second
    EXPECT_NEAR(OrvaneOutputSkeleton::highlightOffset(width, at(1.55 * 1000 + 0.01)), -highlight + 0.01 * step, 1e-3);
    // Half a sweep: -102 + 201 = 99, which centres the highlight. The thousand whole sweeps before
    // it drop out.
    EXPECT_NEAR(OrvaneOutputSkeleton::highlightOffset(width, at(1.55 * 1000 + 0.775)), (width - highlight) / 2, 1e-3);
    // A date before the reference must wrap to a positive remainder. A remainder of -0.775 would
    // give -303 instead of 99.
    EXPECT_NEAR(OrvaneOutputSkeleton::highlightOffset(width, at(-0.775)), (width - highlight) / 2, 1e-3);
    EXPECT_NEAR(OrvaneOutputSkeleton::highlightOffset(width, at(1.55 * 1000 + 1.54)), width - 0.01 * step, 1e-3);
}

TEST(OrvaneOutputSkeleton, PaintsAtMostThirtyTimesASecondAndNeverWhileHiddenOrStill)
{
    ShownSkeleton shown;
    // The names bind to the struct's members in declaration order, so reordering those would
    // change what each name means here.
    auto& [fixture, window, skeleton] = shown;
    shown.show();
    EXPECT_EQ(skeleton->height(), OrvaneOutputSkeleton::largestHeight);
    EXPECT_TRUE(skeleton->isAnimating());

    int before = skeleton->paintCount();
    fixture.advance(1);
    const int paints = skeleton->paintCount() - before;
    // A range, since the frames that fall inside one second depend on where it starts.
    EXPECT_GE(paints, 25);
    EXPECT_LE(paints, 31);

    window.hide();
    EXPECT_FALSE(skeleton->isAnimating());
    // With nothing visible to animate, the clock itself must stop, not just the painting.
    EXPECT_FALSE(fixture.frameClock.isTicking());
    before = skeleton->paintCount();
    fixture.advance(0.5);
    EXPECT_EQ(skeleton->paintCount(), before);

    // Changed while the window is hidden, so the following show must not start the sweep.
    TarrowMotionPreference::shared().setReduceMotion(true);
    window.show();
    runPendingEvents();
    EXPECT_FALSE(skeleton->isAnimating());
    // Read after the pending events, so the paint caused by showing the window is not counted.
    before = skeleton->paintCount();
    fixture.advance(0.5);
    EXPECT_EQ(skeleton->paintCount(), before);
    // Restores the shared setting and also checks that a skeleton already on screen resumes
    // without being shown again.
    TarrowMotionPreference::shared().setReduceMotion(false);
    runPendingEvents();
    EXPECT_TRUE(skeleton->isAnimating());

    // A panel with less room than the skeleton asks for: it takes what there is.
    window.resize(320, 100);
    runPendingEvents();
    EXPECT_GT(skeleton->height(), 0);
    // QRect::bottom() is the last row inside the rectangle, so in a window 100 high it may be 99
    // at most.
    EXPECT_LE(skeleton->geometry().bottom(), window.height() - 1);
}

TEST(OrvaneOutputSkeleton, SharesItsFramesWithASpinnerAndRepaintsOnlyItsBars)
{
    struct Paints final : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                regions.push_back(static_cast<QPaintEvent*>(event)->region());
            }
            // Returning false lets the paint go on to the skeleton; the filter only records its
            // region.
            return false;
        }
        std::vector<QRegion> regions;
    };
    ShownSkeleton shown;
    auto& [fixture, window, skeleton] = shown;
    window.layout()->addWidget(new OrvaneSpinner(fixture.context.frameClock, 9));
    shown.show();
    // Lets the full first paint pass before the filter is installed, as it would cover the gaps
    // checked below.
    fixture.advance(0.5);

    Paints paints;
    skeleton->installEventFilter(&paints);
    const auto ticksBefore = fixture.frameClock.tickCount();
    fixture.advance(1);
    // Thirty frames for the skeleton; the spinner's eight land on four of them and four others.
    EXPECT_LE(fixture.frameClock.tickCount() - ticksBefore, 34u);
    EXPECT_GE(paints.regions.size(), 25u);
    EXPECT_LE(paints.regions.size(), 30u);
    // The rows between the bars, and the paragraphs' gap, never repaint while the highlight sweeps.
    const int top = int(std::ceil((skeleton->height() + 10 - OrvaneOutputSkeleton::stackHeight) / 2));
    for (const QRegion& region : paints.regions) {
        for (const int gapRow : {top + 11, top + 27, top + 52}) {
            EXPECT_FALSE(region.intersects(QRect(0, gapRow, skeleton->width(), 1))) << gapRow;
        }
    }
}

TEST(OrvaneOutputSkeleton, ItsSweepWakesNoOtherThread)
{
    ShownSkeleton shown(460);
    auto& fixture = shown.fixture;
    shown.show();
    fixture.advance(0.1);
    // Work left over from showing the window must end first, or its wake-ups would count against
    // the sweep.
    QThreadPool::globalInstance()->waitForDone();
    PooledThreads::waitUntilAsleep();

    // Qt's raster engine hands an image or a fill of many rows to its pooled threads; a frame of
    // the sweep must never be one, or the process wakes several times a frame while it waits.
    const auto before = PooledThreads::switches();
    fixture.advance(1);
    EXPECT_EQ(PooledThreads::wakeUpsBetween(before, PooledThreads::switches()), 0);
}

TEST(OrvaneOutputSkeleton, SaysWhatItWaitsFor)
{
    ViewContextFixture fixture;
    OrvaneOutputSkeleton skeleton(fixture.context, OrvaneAction::summarize);
    // Asks for the name anew on each call, so the second reading shows that setAction changes it
    // on a skeleton that was never shown.
    const auto spoken = [&skeleton] {
        return QAccessible::queryAccessibleInterface(&skeleton)->text(QAccessible::Name);
    };
    EXPECT_EQ(spoken(), "Summarizing selected text");
    skeleton.setAction(OrvaneAction::translate);
    EXPECT_EQ(spoken(), "Translating selected text");
}
