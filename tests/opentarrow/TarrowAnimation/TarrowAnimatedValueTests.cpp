/*
 * Drives animated values with a hand-advanced clock and checks what they present, which handlers
 * run and when the frame clock goes idle. Time moves only when a test advances the clock, and
 * running the Qt event loop afterwards delivers the resulting tick, so frame counts are exact.
 * Expected positions come from separately built motion objects evaluated at the same elapsed time.
 * The values are locals of the test bodies, so they are gone before the fixture resets the frame
 * clock, which in turn goes before the clock it waits on.
 */
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowAnimation/TarrowSpringMotion.h"

#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRectF>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

const TarrowAnimation opening = TarrowAnimation::spring(0.4, 0.7);
const TarrowAnimation closing = TarrowAnimation::spring(0.4, 1.0);
const TarrowAnimation conversion = TarrowAnimation::spring(0.4, 0.85);

class AnimatedValueTest : public testing::Test {
protected:
    // Steps to the next point of the 60 Hz grid, so a step taken between two frames is shorter
    // than a full one. Events run after each step because one big jump would arrive as a single
    // late tick instead of count separate ones.
    void advanceFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(TarrowFrameClock::nextFrameTime(clock.now()) - clock.now());
            QCoreApplication::processEvents();
        }
    }

    // Clock reading in seconds, the unit in which the motion classes take elapsed time.
    double seconds() const { return std::chrono::duration<double>(clock.now().sinceStart).count(); }

    void TearDown() override
    {
        // The frame clock's pending wait has to end, and its queued work has to run, while the
        // clock is still alive.
        frameClock.reset();
        QCoreApplication::processEvents();
    }

    ManualClock clock;
    // Declared after the clock because it holds on to it: members are built in this order and
    // destroyed in reverse.
    std::unique_ptr<TarrowFrameClock> frameClock = std::make_unique<TarrowFrameClock>(clock);
};

// The jump is complete when set returns, and the change is reported once. The finished handler
// stays silent because no motion was in flight; the same call made during a motion does run it.
TEST_F(AnimatedValueTest, SetWithoutAnimationJumpsAtOnceWithoutFrames)
{
    TarrowAnimatedValue<double> value(*frameClock, 1);
    std::vector<double> changes;
    int finished = 0;
    value.setOnChange([&](const double& presented) { changes.push_back(presented); });
    value.setOnFinished([&] { ++finished; });

    value.set(5, std::nullopt);

    EXPECT_EQ(value.presentedValue(), 5);
    EXPECT_EQ(changes, (std::vector<double>{5}));
    EXPECT_EQ(finished, 0) << "nothing was moving";
    EXPECT_FALSE(value.isAnimating());
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

// The frame counts are the settling times rounded up to the 60 Hz grid: 0.655 s is 39.3 frames, so
// opening settles on frame 40; 0.588 s gives 35.3 and frame 36; 0.565 s gives 33.9 and frame 34.
TEST_F(AnimatedValueTest, ThePanelSpringsArriveOnTheFrameTheySettleAndThenTheClockStops)
{
    struct Case {
        TarrowAnimation animation;
        int settledFrame; // first frame at which the move is settled
    };
    for (const auto& c : {Case{opening, 40}, Case{closing, 36}, Case{conversion, 34}}) {
        SCOPED_TRACE(c.settledFrame);
        TarrowAnimatedValue<double> value(*frameClock, 0);
        int changes = 0;
        int finished = 0;
        value.setOnChange([&](const double&) { ++changes; });
        value.setOnFinished([&] { ++finished; });
        // The clock runs on from case to case, so elapsed time is measured from here and not from
        // zero.
        const double start = seconds();
        const TarrowSpringMotion reference(std::get<TarrowAnimation::Spring>(c.animation.value), 0, 100, 0);

        value.set(100, c.animation);
        advanceFrames(10);
        EXPECT_NEAR(value.presentedValue(), reference.position(seconds() - start), 1e-9);
        EXPECT_NEAR(value.presentedVelocity(), reference.velocity(seconds() - start), 1e-9);

        // Stops one frame short of settling: for opening, 10 + 29 = 39 frames, after which the
        // value must still be moving. The single step below is the 40th.
        advanceFrames(c.settledFrame - 11);
        EXPECT_TRUE(value.isAnimating());
        EXPECT_EQ(finished, 0);
        advanceFrames(1);
        EXPECT_FALSE(value.isAnimating());
        // Compared exactly, because the last frame presents the target itself and not the spring's
        // position, which is merely close to it by then.
        EXPECT_EQ(value.presentedValue(), 100);
        EXPECT_EQ(value.presentedVelocity(), 0);
        EXPECT_EQ(finished, 1);
        // One change per frame, the arriving frame included; the call to set adds none of its own.
        EXPECT_EQ(changes, c.settledFrame);

        QCoreApplication::processEvents();
        EXPECT_EQ(clock.sleeperCount(), 0u);
        EXPECT_FALSE(frameClock->isTicking());
        advanceFrames(3);
        EXPECT_EQ(changes, c.settledFrame);
    }
}

// A new target given during a motion must not cause a visible jump. The cases cover both kinds of
// motion on either side of the hand-over.
TEST_F(AnimatedValueTest, RetargetingMidFlightKeepsPositionAndVelocity)
{
    struct Case {
        const char* name;
        TarrowAnimation first;
        TarrowAnimation second;
    };
    const auto easeOut = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.3);
    for (const auto& c : {Case{"springToSpring", opening, conversion}, Case{"springToCurve", opening, easeOut},
                          Case{"curveToSpring", easeOut, closing}}) {
        SCOPED_TRACE(c.name);
        TarrowAnimatedValue<double> value(*frameClock, 0);
        const double setAt = seconds();
        value.set(100, c.first);
        advanceFrames(6);
        // Six frames are 100 ms, so the new target is set at 105 ms, while even the 0.3 s curve is
        // still running.
        clock.advance(5ms); // between two frames
        // Still the value of the frame at 100 ms, since time passing without a tick changes
        // nothing. The call to set below brings it up to 105 ms.
        const double before = value.presentedValue();

        value.set(-50, c.second);
        const double position = value.presentedValue();
        const double velocity = value.presentedVelocity();
        EXPECT_NE(position, before) << "presents where the motion is now, not the last frame";
        const TarrowMotion firstMotion(c.first, 0, 100, 0);
        const double elapsed = seconds() - setAt;
        EXPECT_NEAR(position, firstMotion.position(elapsed), 1e-9);
        // A curve motion takes no initial velocity, so after switching to one the presented
        // velocity is the curve's own slope and can't match the old motion.
        if (std::holds_alternative<TarrowAnimation::Spring>(c.second.value)) {
            EXPECT_NEAR(velocity, firstMotion.velocity(elapsed), 1e-6);
        }

        // From there on it follows the second animation from that position and velocity.
        const TarrowMotion secondMotion(c.second, position, -50, velocity);
        // This moment lies 5 ms past a frame, so the first step below is about 11.7 ms and the
        // five together about 78.3 ms.
        const double retargetedAt = seconds();
        advanceFrames(5);
        EXPECT_NEAR(value.presentedValue(), secondMotion.position(seconds() - retargetedAt), 1e-9);
        // Two seconds, well beyond the end of each second motion, so the value rests exactly on
        // its target.
        advanceFrames(120);
        EXPECT_EQ(value.presentedValue(), -50);
        EXPECT_FALSE(value.isAnimating());
    }
}

// Interrupting counts as finishing: the handler runs once during the second set, and the frames
// that follow must neither move the value nor run it again.
TEST_F(AnimatedValueTest, ASetWithoutAnimationCutsAMotionShortAndFinishesIt)
{
    TarrowAnimatedValue<double> value(*frameClock, 0);
    int finished = 0;
    value.setOnFinished([&] { ++finished; });
    value.set(100, opening);
    advanceFrames(3);

    value.set(7, std::nullopt);
    EXPECT_EQ(value.presentedValue(), 7);
    EXPECT_EQ(finished, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.sleeperCount(), 0u);
    advanceFrames(5);
    EXPECT_EQ(value.presentedValue(), 7);
    EXPECT_EQ(finished, 1);
}

// The handler runs inside set, without waiting for a frame, so a caller that continues from it
// isn't left hanging when start and target are equal.
TEST_F(AnimatedValueTest, AnAnimatedSetWithNothingToMoveFinishesAtOnce)
{
    TarrowAnimatedValue<double> value(*frameClock, 3);
    int finished = 0;
    value.setOnFinished([&] { ++finished; });
    value.set(3, conversion);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(value.isAnimating());
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

// A move of 0.09 s lasts 5.4 frames and so ends on the sixth. The handler starts the way back on
// that same frame, which makes the second arrival fall on frame 12.
TEST_F(AnimatedValueTest, AFinishedHandlerMayStartTheNextMove)
{
    TarrowAnimatedValue<double> value(*frameClock, 0);
    std::vector<double> arrivals;
    value.setOnFinished([&] {
        arrivals.push_back(value.presentedValue());
        // Only the first arrival starts another move; without this check the value would keep
        // restarting.
        if (arrivals.size() == 1) {
            value.set(0, TarrowAnimation::curve(TarrowAnimation::Curve::Easing::linear, 0.09));
        }
    });
    value.set(1, TarrowAnimation::curve(TarrowAnimation::Curve::Easing::linear, 0.09));
    advanceFrames(6);
    EXPECT_EQ(arrivals, (std::vector<double>{1}));
    EXPECT_TRUE(value.isAnimating());
    advanceFrames(6);
    EXPECT_EQ(arrivals, (std::vector<double>{1, 0}));
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(AnimatedValueTest, ARectangleMovesEveryEdgeAndArrivesWhole)
{
    TarrowAnimatedValue<QRectF> frame(*frameClock, QRectF(0, 0, 200, 32));
    frame.set(QRectF(-100, 0, 400, 180), conversion);
    // Ten frames are about 0.17 s. This spring passes its target only after roughly 0.38 s, so the
    // moving edges are still strictly between start and target here.
    advanceFrames(10);
    const QRectF midway = frame.presentedValue();
    EXPECT_LT(midway.x(), 0);
    EXPECT_GT(midway.x(), -100);
    EXPECT_EQ(midway.y(), 0);
    EXPECT_GT(midway.height(), 32);
    EXPECT_LT(midway.height(), 180);
    advanceFrames(30);
    EXPECT_EQ(frame.presentedValue(), QRectF(-100, 0, 400, 180));
    EXPECT_FALSE(frame.isAnimating());
}

TEST_F(AnimatedValueTest, AValueDestroyedMidFlightEndsItsFrames)
{
    auto value = std::make_unique<TarrowAnimatedValue<double>>(*frameClock, 0);
    value->set(1, opening);
    advanceFrames(2);
    // The destructor alone has to give up the frame registration; a later tick would otherwise
    // call into a destroyed value.
    value.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frameClock->isTicking());
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

} // namespace
