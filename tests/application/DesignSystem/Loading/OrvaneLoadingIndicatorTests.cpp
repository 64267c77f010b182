/*
 * Tests the widgets that show the animation: when they ask for frames, which time they draw and in
 * which colours. The fixture's ManualClock drives the TarrowFrameClock and also supplies the
 * wall-clock time, so tests move time by advancing it and then run the event loop to let updates
 * and paints arrive. PaintCounter sees those paints through an event filter. Reduced motion is a
 * setting shared by the whole process, so the fixture resets it before and after each test.
 */
#include "DesignSystem/Loading/OrvaneLoadingAnimation.h"
#include "DesignSystem/Loading/OrvaneLoadingIndicator.h"
#include "DesignSystem/Loading/ThinkingIndicator.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/TarrowEnvironment.h"

#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <memory>

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // Lets the event go on to the widget; returning true would swallow the paint being
        // counted.
        return false;
    }
};

class LoadingIndicatorTest : public testing::Test {
protected:
    void SetUp() override { TarrowMotionPreference::shared().setReduceMotion(false); }

    void TearDown() override
    {
        // The indicator was given a reference to the frame clock, so it has to go first. Events
        // still queued are then run while the manual clock exists.
        indicator.reset();
        frameClock.reset();
        QCoreApplication::processEvents();
        TarrowMotionPreference::shared().setReduceMotion(false);
    }

    std::unique_ptr<OrvaneLoadingIndicator> makeIndicator(OrvaneLoadingStyle style = OrvaneLoadingStyle::starlightWave)
    {
        auto made =
            std::make_unique<OrvaneLoadingIndicator>(style, QColor(10, 132, 255), "Working", *frameClock, [this] {
                // Simulated seconds are added to a large fixed start, so one second of frames
                // reads 800'000'001. The callback uses the fixture's clock, which must outlive the
                // indicator.
                return Date::fromSecondsSinceReferenceDate(
                    800'000'000 + std::chrono::duration<double>(clock.now().sinceStart).count());
            });
        made->installEventFilter(&counter);
        return made;
    }

    void advanceFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Steps exactly to the next frame time and runs events after each step, so a frame can
            // reach the widget before time moves on.
            clock.advance(TarrowFrameClock::nextFrameTime(clock.now()) - clock.now());
            QCoreApplication::processEvents();
        }
    }

    // Draws the expected picture without the widget, from the indicator's own style and palette,
    // on a transparent ground.
    QImage frameImage(double time) const
    {
        QImage image(indicator->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        OrvaneLoadingAnimation(indicator->style(), time, indicator->palette()).paint(painter, QRectF(0, 0, 20, 20));
        return image;
    }

    // Converted to frameImage's format so the two can be compared. Grabbing makes the widget paint
    // once more, so read the paint counter before calling this.
    QImage grabbed() const { return indicator->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

    // Declared before frameClock, whose initialiser takes a reference to it.
    ManualClock clock;
    std::unique_ptr<TarrowFrameClock> frameClock = std::make_unique<TarrowFrameClock>(clock);
    PaintCounter counter;
    std::unique_ptr<OrvaneLoadingIndicator> indicator;
};

} // namespace

TEST_F(LoadingIndicatorTest, PaintsOncePerFrameAtTheWallClockTimeWhileShown)
{
    indicator = makeIndicator();
    EXPECT_EQ(indicator->size(), QSize(20, 20));
    EXPECT_EQ(indicator->accessibleName(), "Working");
    EXPECT_FALSE(indicator->isAnimating()) << "nothing runs before it is shown";
    EXPECT_EQ(clock.sleeperCount(), 0u);

    indicator->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(indicator->isAnimating());
    // Drops the paints caused by showing the widget.
    counter.paints = 0;
    advanceFrames(60);
    // The platform may merge repaints that come faster than its own refresh in real time.
    EXPECT_GE(counter.paints, 20);
    EXPECT_LE(counter.paints, 60) << "at most 60 paints a second";
    // Sixty frames make one second.
    EXPECT_NEAR(indicator->frameTime(), 800'000'001, 1e-6);
    EXPECT_EQ(grabbed(), frameImage(indicator->frameTime()));
}

TEST_F(LoadingIndicatorTest, StopsAskingForFramesWhileHidden)
{
    QWidget window;
    indicator = makeIndicator();
    indicator->setParent(&window);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(indicator->isAnimating());

    window.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(indicator->isAnimating()) << "hiding an ancestor hides it too";
    EXPECT_EQ(clock.sleeperCount(), 0u) << "no wake-ups while hidden";
    counter.paints = 0;
    clock.advance(std::chrono::seconds(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(indicator->isAnimating());
    // Takes the indicator back before the window is destroyed. The window would otherwise delete
    // its child, and the unique_ptr would delete it a second time.
    indicator->setParent(nullptr);
}

TEST_F(LoadingIndicatorTest, ReducedMotionShowsTheStillFrameAndRunsNoFrames)
{
    indicator = makeIndicator();
    indicator->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(indicator->isAnimating());

    TarrowMotionPreference::shared().setReduceMotion(true);
    // Checked without running events: the preference takes effect at once.
    EXPECT_FALSE(indicator->isAnimating());
    EXPECT_EQ(indicator->frameTime(), 0.125);
    // Lets the repaint to the still frame and the end of the frame request go through before
    // sleepers and paints are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.sleeperCount(), 0u);
    counter.paints = 0;
    clock.advance(std::chrono::seconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "the still frame does not move";
    EXPECT_EQ(grabbed(), frameImage(0.125));

    TarrowMotionPreference::shared().setReduceMotion(false);
    EXPECT_TRUE(indicator->isAnimating());
}

TEST_F(LoadingIndicatorTest, ThinkingIndicatorIsTheStarlightWaveInTheThemesAccent)
{
    QWidget host;
    TarrowEnvironmentValues values;
    values.theme.accent = QColor(255, 45, 85);
    TarrowEnvironment environment(values);
    environment.attachTo(&host);
    // Declared after its parent, so it is destroyed first and leaves the host before the host
    // deletes its children.
    auto thinking = std::make_unique<ThinkingIndicator>(
        "Summarizing", *frameClock, [] { return Date{}; }, &host);
    EXPECT_EQ(thinking->style(), OrvaneLoadingStyle::starlightWave);
    EXPECT_EQ(thinking->palette(), OrvaneLoadingPalette::fromAccent(QColor(255, 45, 85)));
    EXPECT_EQ(thinking->accessibleName(), "Summarizing");

    values.theme.accent = QColor(48, 209, 88);
    // Editing the local copy alone changes nothing; assigning it hands the new accent to the
    // environment, and the palette is checked once events have run.
    environment.values = values;
    QCoreApplication::processEvents();
    EXPECT_EQ(thinking->palette(), OrvaneLoadingPalette::fromAccent(QColor(48, 209, 88)));
}
