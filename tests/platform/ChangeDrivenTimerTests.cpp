/*
 * Runs the timer on a manual clock and a published counter, so time moves only where a test
 * advances it. Ticks lie on a 50 ms grid counted from the start, and one is delivered only after a
 * change or a request. Each delivered tick is recorded with the clock's time, and the event loop
 * is turned around each advance so that waits can begin and end.
 */
#include "linux/ChangeDrivenTimer.h"

#include "fake/ManualClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

class ChangeDrivenTimerTest : public testing::Test {
protected:
    ~ChangeDrivenTimerTest() override
    {
        // Stops first and then turns the event loop, so that the ended waits finish while the
        // clock and the counter still exist.
        timer.stop();
        settle();
    }

    // Lets started waits reach the clock and woken ones run.
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    void advance(Clock::Duration duration)
    {
        // A wait that has not reached the clock yet would miss the advance, so the loop turns
        // before it as well as after.
        settle();
        clock.advance(duration);
        settle();
    }

    double now() const { return std::chrono::duration<double>(clock.now().sinceStart).count(); }

    void start()
    {
        timer.start(0.05, [this] { ticks.push_back(now()); });
    }

    ManualClock clock;
    Published<std::int64_t> changes{0};
    ChangeDrivenTimer timer{clock, changes};
    std::vector<double> ticks;
};

TEST_F(ChangeDrivenTimerTest, StaysAsleepWhileNothingChanges)
{
    start();
    advance(1s);
    EXPECT_TRUE(ticks.empty());
    EXPECT_EQ(clock.sleeperCount(), 0U);
}

TEST_F(ChangeDrivenTimerTest, FiresTheFirstGridTickAfterAChangeOnce)
{
    clock.advance(7ms);
    start(); // the grid: 0.057, 0.107, 0.157 …
    advance(60ms);
    // The time is 67 ms, and the grid tick at 57 ms has passed without a change. Two changes now
    // share the next tick at 107 ms: at 97 ms nothing has fired, at 107 ms it fires once.
    changes = 1;
    changes = 2;
    advance(30ms);
    EXPECT_TRUE(ticks.empty());
    advance(10ms);
    ASSERT_EQ(ticks.size(), 1U);
    EXPECT_NEAR(ticks[0], 0.107, 1e-9);

    advance(200ms);
    EXPECT_EQ(ticks.size(), 1U);
}

TEST_F(ChangeDrivenTimerTest, ARequestedTickFiresWithoutAChange)
{
    start();
    timer.requestTick();
    advance(50ms);
    EXPECT_EQ(ticks.size(), 1U);
}

TEST_F(ChangeDrivenTimerTest, StoppingVoidsTheComingTick)
{
    start();
    changes = 1;
    // Lets the timer begin its wait for the tick, so that stop has to void a wait already under
    // way.
    settle();
    timer.stop();
    advance(100ms);
    EXPECT_TRUE(ticks.empty());
    EXPECT_FALSE(timer.isRunning());

    changes = 2;
    advance(100ms);
    EXPECT_TRUE(ticks.empty());
}

} // namespace
