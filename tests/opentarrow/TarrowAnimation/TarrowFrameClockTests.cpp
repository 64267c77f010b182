/*
 * Checks the clock that hands out animation frames on a 60 Hz grid and waits only while a
 * registration wants them. A callback receives the current time and returns whether it wants more
 * frames; cancelling its subscription ends it as well. Each test moves the manual clock and then
 * runs the Qt event loop, which delivers the tick. The number of sleepers on the manual clock
 * shows whether the frame clock is waiting or idle.
 */
#include "TarrowAnimation/TarrowFrameClock.h"

#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Time of the n-th frame. Multiplying before dividing truncates each frame separately, so errors
// don't add up: frame 1 is 16,666,666 ns, while frame 60 is exactly one second.
Clock::Instant frame(std::int64_t n)
{
    return Clock::Instant{std::chrono::nanoseconds(n * 1'000'000'000 / 60)};
}

class FrameClockTest : public testing::Test {
protected:
    void advanceOneFrame()
    {
        clock.advance(TarrowFrameClock::nextFrameTime(clock.now()) - clock.now());
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // A wait the frame clock leaves behind resumes into the clock: end it while the
        // clock still exists.
        frameClock.reset();
        QCoreApplication::processEvents();
        // Runs after each test of this fixture, so a wait that outlives the frame clock fails
        // whichever test caused it.
        EXPECT_EQ(clock.sleeperCount(), 0u);
    }

    ManualClock clock;
    std::unique_ptr<TarrowFrameClock> frameClock = std::make_unique<TarrowFrameClock>(clock);
};

TEST(FrameClockGrid, NextFrameTimeIsTheNextSixtiethOfASecond)
{
    EXPECT_EQ(TarrowFrameClock::nextFrameTime(Clock::Instant{}), frame(1));
    // A time exactly on the grid yields the following frame, never itself; otherwise the clock
    // would wait for zero time and tick twice on one frame.
    EXPECT_EQ(TarrowFrameClock::nextFrameTime(frame(1)), frame(2));
    EXPECT_EQ(TarrowFrameClock::nextFrameTime(frame(1) + 1ns), frame(2));
    EXPECT_EQ(TarrowFrameClock::nextFrameTime(frame(59) + 1ns), frame(60));
    EXPECT_EQ(frame(60).sinceStart, 1s);
    EXPECT_EQ(TarrowFrameClock::nextFrameTime(Clock::Instant{1s}), frame(61));
    // After 400 days the count is about 3.5e16 ns, where neighbouring doubles are 4 ns apart. The
    // exact result expected here needs integer arithmetic.
    EXPECT_EQ(TarrowFrameClock::nextFrameTime(Clock::Instant{86400s * 400 + 5ms}),
              Clock::Instant{86400s * 400} + frame(1).sinceStart);
}

TEST_F(FrameClockTest, TicksOnTheGridOnlyWhileSomethingWantsFramesThenStopsWaiting)
{
    clock.advance(5ms);
    EXPECT_EQ(clock.sleeperCount(), 0u) << "idle until something registers";

    std::vector<Clock::Instant> ticks;
    auto frames = frameClock->requestFrames([&](Clock::Instant now) {
        ticks.push_back(now);
        // The third tick returns false, which ends the registration without a cancel.
        return ticks.size() < 3;
    });
    EXPECT_TRUE(frameClock->isTicking());
    EXPECT_EQ(clock.sleeperCount(), 1u);

    for (int i = 0; i < 3; ++i) {
        advanceOneFrame();
    }
    EXPECT_EQ(ticks, (std::vector<Clock::Instant>{frame(1), frame(2), frame(3)}));
    EXPECT_FALSE(frameClock->isTicking());
    EXPECT_EQ(clock.sleeperCount(), 0u) << "no wake-up once nothing moves";

    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks.size(), 3u);
}

// 100 ms is exactly six frames, yet the callback runs once, with the current time, instead of
// catching up on the five before. The next tick is back on the grid at frame 7.
TEST_F(FrameClockTest, ALateFrameGetsTheCurrentTimeAndSkipsTheMissedFrames)
{
    std::vector<Clock::Instant> ticks;
    auto frames = frameClock->requestFrames([&](Clock::Instant now) {
        ticks.push_back(now);
        return true;
    });
    clock.advance(100ms);
    QCoreApplication::processEvents();
    advanceOneFrame();
    EXPECT_EQ(ticks, (std::vector<Clock::Instant>{Clock::Instant{100ms}, frame(7)}));
}

TEST_F(FrameClockTest, EndingTheLastSubscriptionStopsTheWaitAtOnceAndANewOneStartsAgain)
{
    int ticks = 0;
    // The comparison is always true, so this registration ends only by being cancelled.
    auto frames = frameClock->requestFrames([&](Clock::Instant) { return ++ticks > 0; });
    frames.cancel();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frameClock->isTicking());
    EXPECT_EQ(clock.sleeperCount(), 0u);

    auto again = frameClock->requestFrames([&](Clock::Instant) { return ++ticks > 0; });
    advanceOneFrame();
    advanceOneFrame();
    // Both ticks belong to the second registration; the first was cancelled before any frame came.
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(clock.sleeperCount(), 1u);
}

// On frame 1 the first callback cancels the second and registers a third, which must wait for
// frame 2 although it was added during the tick. Changing the registrations must not disturb the
// pass that is running over them.
TEST_F(FrameClockTest, CallbacksMayRegisterAndEndFramesWhileTheyRun)
{
    std::vector<char> log;
    // Declared before the callbacks that capture them by reference, so they outlive the first
    // registration.
    Subscription late;
    Subscription second;
    auto first = frameClock->requestFrames([&](Clock::Instant) {
        log.push_back('a');
        second.cancel(); // not called on this frame any more
        late = frameClock->requestFrames([&](Clock::Instant) {
            log.push_back('c');
            return false;
        });
        return false;
    });
    second = frameClock->requestFrames([&](Clock::Instant) {
        log.push_back('b');
        return true;
    });

    advanceOneFrame();
    EXPECT_EQ(log, (std::vector<char>{'a'}));
    advanceOneFrame();
    EXPECT_EQ(log, (std::vector<char>{'a', 'c'}));
    EXPECT_FALSE(frameClock->isTicking());
}

TEST_F(FrameClockTest, SlowerRegistrationsGetTheFirstFrameOfEachOfTheirSlotsAndTheClockSleepsBetween)
{
    std::vector<std::int64_t> thirty;
    std::vector<std::int64_t> eight;
    const auto number = [](Clock::Instant now) {
        // Rounds to the nearest frame number because frame times are truncated to nanoseconds:
        // frame 1 comes out as 0.99999996, which a plain cast would turn into 0.
        return std::int64_t(std::llround(now.sinceStart.count() * 60 / 1e9));
    };
    auto skeleton = frameClock->requestFrames(
        [&](Clock::Instant now) {
            thirty.push_back(number(now));
            return true;
        },
        30);
    // Eight per second is one every 7.5 frames, which the grid can't hit evenly, so the gaps
    // alternate between 7 and 8 frames.
    auto spinner = frameClock->requestFrames(
        [&](Clock::Instant now) {
            eight.push_back(number(now));
            return true;
        },
        8);
    for (int i = 0; i < 60; ++i) {
        advanceOneFrame();
    }
    ASSERT_EQ(thirty.size(), 30u);
    for (std::size_t i = 0; i < thirty.size(); ++i) {
        EXPECT_EQ(thirty[i], std::int64_t(2 * (i + 1)));
    }
    // The first sixtieth at or after each eighth of a second.
    EXPECT_EQ(eight, (std::vector<std::int64_t>{8, 15, 23, 30, 38, 45, 53, 60}));
    // Both on the even frames, and the spinner's four others: nothing on the remaining 26.
    EXPECT_EQ(frameClock->tickCount(), 34u);
}

// With one frame per second wanted, the clock is asleep until frame 60. A registration at full
// rate has to cut that sleep short, or its first tick would come almost a second late.
TEST_F(FrameClockTest, AFasterRegistrationWakesTheClockSleepingForASlowerOne)
{
    std::vector<Clock::Instant> ticks;
    auto slow = frameClock->requestFrames([](Clock::Instant) { return true; }, 1);
    clock.advance(5ms);
    QCoreApplication::processEvents();
    auto fast = frameClock->requestFrames([&](Clock::Instant now) {
        ticks.push_back(now);
        return ticks.size() < 2;
    });
    advanceOneFrame();
    advanceOneFrame();
    EXPECT_EQ(ticks, (std::vector<Clock::Instant>{frame(1), frame(2)}));
    EXPECT_EQ(clock.sleeperCount(), 1u) << "one wait, for the slow registration's next second";
}

// The callback must not run once the frame clock is gone, even though its subscription still
// exists and time moves on.
TEST_F(FrameClockTest, DestroyingTheFrameClockWhileItWaitsEndsTheWait)
{
    int ticks = 0;
    auto frames = frameClock->requestFrames([&](Clock::Instant) { return ++ticks > 0; });
    frameClock.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.sleeperCount(), 0u);
    frames.cancel(); // outlives the frame clock harmlessly
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 0);
}

} // namespace
