/*
 * Checks how a touchpad scroll, a native swipe gesture or the mouse back button on a window
 * triggers a back action. The fixture sends events to a RecordingWindow and compares its counter
 * to see whether the monitor swallowed them, while the predicate and the action count their own
 * calls. Scroll events here carry no phase, so a scroll gesture ends when none comes for
 * scrollPause on the manual clock; native gestures have begin and end events and leave no such
 * wait. The monitor watches only once started, and has to go while the clock still exists.
 */
#include "TarrowSurface/TarrowBackSwipeMonitor.h"

#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

namespace {

// A window that records the input events that reach it.
class RecordingWindow : public QWindow {
public:
    int receivedInputEvents = 0;

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Wheel:
        case QEvent::NativeGesture:
        case QEvent::MouseButtonPress: ++receivedInputEvents; break;
        default: break;
        }
        return QWindow::event(event);
    }
};

constexpr auto touchpadCapabilities =
    QInputDevice::Capability::Position | QInputDevice::Capability::Scroll | QInputDevice::Capability::PixelScroll;

// A touchpad scroll step: a pixel distance, or an angle when the touchpad gives no pixels.
struct ScrollStep {
    QPointF pixels;
    QPoint angle;
};

ScrollStep pixels(double dx, double dy = 0)
{
    return ScrollStep{QPointF(dx, dy), QPoint()};
}

ScrollStep angle(int dx, int dy = 0)
{
    return ScrollStep{QPointF(), QPoint(dx, dy)};
}

struct GestureStep {
    Qt::NativeGestureType type;
    QPointF delta;
};

class BackSwipeMonitorTest : public testing::Test {
protected:
    void SetUp() override { monitor->start(); }

    void TearDown() override
    {
        // A pause wait the monitor leaves behind resumes into the clock: end it while the
        // clock still exists.
        monitor.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(clock.sleeperCount(), 0u);
    }

    // Each returns whether the event reached the window (true) or was swallowed (false).
    bool send(QWindow& target, QEvent& event)
    {
        // Both windows are counted together, so the helper works whichever is the target.
        // sendEvent delivers synchronously, so the difference is known as soon as it returns.
        const int before = window.receivedInputEvents + otherWindow.receivedInputEvents;
        QCoreApplication::sendEvent(&target, &event);
        return window.receivedInputEvents + otherWindow.receivedInputEvents > before;
    }

    bool scroll(ScrollStep step, const QPointingDevice* device, bool inverted = false, QWindow* target = nullptr)
    {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), step.pixels.toPoint(), step.angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, inverted, Qt::MouseEventNotSynthesized, device);
        return send(target ? *target : window, event);
    }

    // A device pointer as second argument picks the other overload, since adding const to a
    // pointer beats converting it to bool.
    bool scroll(ScrollStep step, bool inverted = false) { return scroll(step, &touchpad, inverted); }

    bool gesture(GestureStep step, QWindow* target = nullptr)
    {
        QNativeGestureEvent event(step.type, &touchpad, 3, QPointF(10, 10), QPointF(10, 10), QPointF(10, 10), 0,
                                  step.delta);
        return send(target ? *target : window, event);
    }

    bool press(Qt::MouseButton button, QWindow* target = nullptr)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), button, button, Qt::NoModifier);
        return send(target ? *target : window, event);
    }

    void pause()
    {
        // Moving the clock makes the wait due; processing events lets it resume and end the
        // gesture. A test that only advances the clock keeps the wait pending.
        clock.advance(TarrowBackSwipeMonitor::scrollPause);
        QCoreApplication::processEvents();
    }

    ManualClock clock;
    RecordingWindow window;
    RecordingWindow otherWindow;
    QPointingDevice touchpad{"touchpad",
                             9001,
                             QInputDevice::DeviceType::TouchPad,
                             QPointingDevice::PointerType::Finger,
                             touchpadCapabilities,
                             5,
                             0};
    QPointingDevice mouse{"mouse",
                          9002,
                          QInputDevice::DeviceType::Mouse,
                          QPointingDevice::PointerType::Generic,
                          QInputDevice::Capability::Position | QInputDevice::Capability::Scroll,
                          1,
                          5};
    bool enabled = true;
    int predicateCalls = 0;
    int actions = 0;
    // Declared last because its initializer uses the window and the clock, and its lambdas the
    // counters; members are destroyed in reverse order, so it also goes before them.
    std::unique_ptr<TarrowBackSwipeMonitor> monitor = std::make_unique<TarrowBackSwipeMonitor>(
        &window,
        [this] {
            ++predicateCalls;
            return enabled;
        },
        [this] { ++actions; }, clock);
};

// Both action numbers are totals for the case: 1 and 1 means the end of the gesture added nothing.
struct ScrollCase {
    std::string name;
    std::vector<ScrollStep> steps;
    bool inverted;
    bool firstSwallowed;
    int actionsWhileMoving;
    int actionsAfterPause;
};

TEST_F(BackSwipeMonitorTest, TouchpadScrollActsOncePastTheThresholdsInTheBackDirection)
{
    // A full swipe is 300 px: half of it while moving, 24 px (0.08) when the gesture ends.
    const std::vector<ScrollCase> cases{
        {"past half while moving", {pixels(-60), pixels(-60), pixels(-40, 5)}, false, true, 1, 1},
        {"inverted scrolls go back with positive deltas", {pixels(80), pixels(80)}, true, true, 1, 1},
        {"angles count eight to the pixel", {angle(-1280)}, false, true, 1, 1},
        {"far beyond a full swipe", {pixels(-200), pixels(-200), pixels(-200)}, false, true, 1, 1},
        {"short flick ending past 0.08", {pixels(-30)}, false, true, 0, 1},
        {"short flick ending at 0.05", {pixels(-15)}, false, true, 0, 0},
        {"dragged back below 0.08 before the end", {pixels(-100), pixels(80)}, false, true, 0, 0},
        {"other direction", {pixels(100), pixels(100)}, false, false, 0, 0},
        {"other direction when inverted", {pixels(-100), pixels(-100)}, true, false, 0, 0},
        {"begins mostly vertical", {pixels(-10, -30), pixels(-200)}, false, false, 0, 0},
        {"begins diagonal", {pixels(-30, 30), pixels(-200)}, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        actions = 0;
        EXPECT_EQ(!scroll(c.steps.front(), c.inverted), c.firstSwallowed);
        for (std::size_t i = 1; i < c.steps.size(); ++i) {
            EXPECT_TRUE(scroll(c.steps[i], c.inverted)) << "later events of the gesture pass through";
        }
        EXPECT_EQ(actions, c.actionsWhileMoving);
        pause();
        EXPECT_EQ(actions, c.actionsAfterPause);
        EXPECT_EQ(clock.sleeperCount(), 0u);
    }
}

TEST_F(BackSwipeMonitorTest, OneTouchpadGestureActsOnceAndThePauseOpensTheNext)
{
    EXPECT_FALSE(scroll(pixels(-160)));
    EXPECT_EQ(actions, 1);
    // The sum goes from -160 to -40, back to -160 and on to -460, all within a gesture that has
    // already acted.
    scroll(pixels(120));
    scroll(pixels(-120)); // crosses half a swipe a second time
    scroll(pixels(-300));
    pause();
    EXPECT_EQ(actions, 1);

    EXPECT_FALSE(scroll(pixels(-160)));
    EXPECT_EQ(actions, 2);
    pause();

    // A pause whose wait has not run yet still ends the gesture before the next one begins.
    scroll(pixels(-30));
    // No events are processed here, so the next scroll finds the old gesture still open. It has to
    // close that one first, where 30 / 300 = 0.1 gives the third action, and then open its own,
    // whose first event is swallowed.
    clock.advance(TarrowBackSwipeMonitor::scrollPause);
    EXPECT_FALSE(scroll(pixels(-30))) << "a new gesture";
    EXPECT_EQ(actions, 3) << "the first ended past 0.08";
    pause();
    EXPECT_EQ(actions, 4);
}

TEST_F(BackSwipeMonitorTest, ScrollsWithinASequenceDoNotOpenAGesture)
{
    // A sequence that opened vertically stays out of the way until the fingers pause.
    EXPECT_TRUE(scroll(pixels(0, -40)));
    // Each scroll starts the pause anew: the third comes a full scrollPause after the first but
    // just half of one after the second, so it still belongs to the sequence. After a whole pause
    // -200 opens a gesture and passes 150 at once.
    clock.advance(TarrowBackSwipeMonitor::scrollPause / 2);
    EXPECT_TRUE(scroll(pixels(-200)));
    clock.advance(TarrowBackSwipeMonitor::scrollPause / 2);
    EXPECT_TRUE(scroll(pixels(-200)));
    clock.advance(TarrowBackSwipeMonitor::scrollPause);
    EXPECT_FALSE(scroll(pixels(-200)));
    EXPECT_EQ(actions, 1);
}

TEST_F(BackSwipeMonitorTest, MouseWheelsPassThrough)
{
    // Some of these would be far enough on a touchpad: an angle of -600 is 75 pixels, or 0.25, and
    // -200 pixels is past half a swipe. The device rules them out.
    for (const auto& step : {angle(-120), angle(-600), angle(120), pixels(-200), angle(0, -120)}) {
        EXPECT_TRUE(scroll(step, &mouse));
    }
    pause();
    EXPECT_EQ(actions, 0);
}

struct GestureCase {
    std::string name;
    std::vector<GestureStep> steps;
    int actions;
};

TEST_F(BackSwipeMonitorTest, TouchpadSwipeGestureActsOnceWhenFarEnoughToTheRight)
{
    constexpr auto begin = Qt::BeginNativeGesture;
    constexpr auto pan = Qt::PanNativeGesture;
    constexpr auto end = Qt::EndNativeGesture;
    // Native pans go back with positive x, where a plain scroll needs negative pixels. Zoom drops
    // the gesture, so the two pans of 100 around it never act as 200. A second begin drops the
    // unfinished gesture too: ending it at 100 / 300 would act and, with the 30 that follows, make
    // two actions instead of one.
    const std::vector<GestureCase> cases{
        {"past half", {{begin, {}}, {pan, {80, 5}}, {pan, {80, 0}}, {end, {}}}, 1},
        {"short flick past 0.08", {{begin, {}}, {pan, {30, 0}}, {end, {}}}, 1},
        {"short flick at 0.05", {{begin, {}}, {pan, {15, 0}}, {end, {}}}, 0},
        {"twice past half", {{begin, {}}, {pan, {200, 0}}, {pan, {-100, 0}}, {pan, {100, 0}}, {end, {}}}, 1},
        {"to the left", {{begin, {}}, {pan, {-200, 0}}, {end, {}}}, 0},
        {"mostly vertical first", {{begin, {}}, {pan, {10, 40}}, {pan, {200, 0}}, {end, {}}}, 0},
        {"a pinch", {{begin, {}}, {pan, {100, 0}}, {Qt::ZoomNativeGesture, {}}, {pan, {100, 0}}, {end, {}}}, 0},
        {"after a gesture that never ended", {{begin, {}}, {pan, {100, 0}}, {begin, {}}, {pan, {30, 0}}, {end, {}}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        actions = 0;
        for (const auto& step : c.steps) {
            gesture(step);
        }
        EXPECT_EQ(actions, c.actions);
    }
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(BackSwipeMonitorTest, OnlyTheSwipeGesturesFirstMovementIsSwallowed)
{
    // The begin event has no delta to judge a direction by, so the first pan is the one that
    // decides.
    EXPECT_TRUE(gesture({Qt::BeginNativeGesture, {}}));
    EXPECT_FALSE(gesture({Qt::PanNativeGesture, {40, 0}}));
    EXPECT_TRUE(gesture({Qt::PanNativeGesture, {40, 0}}));
    EXPECT_TRUE(gesture({Qt::EndNativeGesture, {}}));
}

TEST_F(BackSwipeMonitorTest, BackButtonActsWhenThePredicateAllows)
{
    EXPECT_FALSE(press(Qt::BackButton));
    EXPECT_EQ(actions, 1);

    enabled = false;
    EXPECT_TRUE(press(Qt::BackButton));
    EXPECT_EQ(actions, 1);

    enabled = true;
    const int calls = predicateCalls;
    EXPECT_TRUE(press(Qt::LeftButton));
    EXPECT_TRUE(press(Qt::ForwardButton));
    EXPECT_EQ(predicateCalls, calls);
    EXPECT_EQ(actions, 1);
}

TEST_F(BackSwipeMonitorTest, NothingActsWhileThePredicateIsFalse)
{
    enabled = false;
    EXPECT_TRUE(scroll(pixels(-200)));
    pause();
    EXPECT_TRUE(gesture({Qt::BeginNativeGesture, {}}));
    EXPECT_TRUE(gesture({Qt::PanNativeGesture, {200, 0}}));
    EXPECT_TRUE(gesture({Qt::EndNativeGesture, {}}));
    EXPECT_EQ(actions, 0);

    // The predicate is asked again while the gesture moves and when it ends.
    enabled = true;
    EXPECT_FALSE(scroll(pixels(-30)));
    enabled = false;
    // The sum of -230 is past both thresholds, so the false predicate alone holds back the action,
    // while moving and at the end.
    scroll(pixels(-200));
    pause();
    EXPECT_EQ(actions, 0);
}

TEST_F(BackSwipeMonitorTest, EventsOfAnotherWindowAreNeverSeen)
{
    EXPECT_TRUE(scroll(pixels(-200), &touchpad, false, &otherWindow));
    EXPECT_TRUE(gesture({Qt::BeginNativeGesture, {}}, &otherWindow));
    EXPECT_TRUE(gesture({Qt::PanNativeGesture, {200, 0}}, &otherWindow));
    EXPECT_TRUE(gesture({Qt::EndNativeGesture, {}}, &otherWindow));
    EXPECT_TRUE(press(Qt::BackButton, &otherWindow));
    // The predicate is not even asked, so the window is checked first, and no pause wait is left
    // on the clock.
    EXPECT_EQ(predicateCalls, 0);
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(BackSwipeMonitorTest, StopEndsWatchingAndForgetsTheGestureInProgress)
{
    EXPECT_FALSE(scroll(pixels(-30)));
    monitor->stop();
    EXPECT_FALSE(monitor->isStarted());
    // The ended wait has to resume once to leave the clock. The -30 would have acted at the end of
    // its gesture, so the action count of 0 below also shows that the gesture was dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.sleeperCount(), 0u) << "the pause wait ended";
    pause();
    predicateCalls = 0;

    EXPECT_TRUE(scroll(pixels(-200)));
    EXPECT_TRUE(gesture({Qt::BeginNativeGesture, {}}));
    EXPECT_TRUE(gesture({Qt::PanNativeGesture, {200, 0}}));
    EXPECT_TRUE(gesture({Qt::EndNativeGesture, {}}));
    EXPECT_TRUE(press(Qt::BackButton));
    pause();
    EXPECT_EQ(predicateCalls, 0);
    EXPECT_EQ(actions, 0);

    monitor->start();
    monitor->start();
    EXPECT_FALSE(press(Qt::BackButton));
    EXPECT_EQ(actions, 1) << "started once, however often asked";
}

TEST_F(BackSwipeMonitorTest, TheActionMayTearTheMonitorDown)
{
    // The action destroys the monitor that is calling it, so the monitor must not touch its own
    // members after the call returns. The two halves cover both callers: -30 acts when the pause
    // ends the gesture, and -200 acts while the event is being handled, which must still be
    // swallowed.
    monitor = std::make_unique<TarrowBackSwipeMonitor>(
        &window, [] { return true; }, [this] { monitor.reset(); }, clock);
    monitor->start();
    scroll(pixels(-30));
    pause();
    EXPECT_EQ(monitor, nullptr);
    EXPECT_TRUE(scroll(pixels(-200)));

    monitor = std::make_unique<TarrowBackSwipeMonitor>(
        &window, [] { return true; }, [this] { monitor.reset(); }, clock);
    monitor->start();
    EXPECT_FALSE(scroll(pixels(-200)));
    EXPECT_EQ(monitor, nullptr);
    monitor = std::make_unique<TarrowBackSwipeMonitor>(
        &window, [] { return true; }, [] {}, clock);
}

TEST(BackSwipeMonitorWindow, AGoneWindowIsNeitherWatchedNorTouched)
{
    ManualClock clock;
    auto window = std::make_unique<QWindow>();
    TarrowBackSwipeMonitor monitor(
        window.get(), [] { return true; }, [] {}, clock);
    monitor.start();
    EXPECT_TRUE(monitor.isStarted());
    // The window dies while it is being watched, so stop has to cope with its absence, and a later
    // start finds nothing to watch and stays stopped.
    window.reset();
    monitor.stop();
    monitor.start();
    EXPECT_FALSE(monitor.isStarted());
}

} // namespace
