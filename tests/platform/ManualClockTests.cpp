/*
 * Exercises a clock that moves only when a test advances it. Each sleep is awaited by a small
 * coroutine that logs how it ended, so the order of entries in the log is the order of resumption.
 * Advancing settles which sleepers are due, but they resume in the event loop, so tests process
 * events before they read the log. Cancelling a token ends its sleep with an exception, unless the
 * deadline has already passed.
 */
#include "fake/ManualClock.h"

#include "Support/CancellationError.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Awaits one sleep and writes how it ended into `log`: its name, or "!name" when it
// was cancelled.
QCoro::Task<> logWhenDone(QCoro::Task<> sleep, std::vector<std::string>& log, std::string name)
{
    // The log is taken by reference and used after the coroutine resumes, so it must outlive the
    // sleep. The name is taken by value for the same reason.
    try {
        co_await std::move(sleep);
        log.push_back(name);
    } catch (const CancellationError&) {
        log.push_back("!" + name);
    }
}

class ManualClockTest : public testing::Test {
protected:
    void sleepFor(Clock::Duration duration, std::string name, CancellationToken token = {})
    {
        // The coroutine runs up to its first suspension within this call, so the sleeper is
        // registered, or the log entry written, by the time sleepFor() returns.
        tasks_.push_back(logWhenDone(clock.sleep(duration, std::move(token)), log, std::move(name)));
    }

    void TearDown() override
    {
        // No coroutine may be left suspended at the end of a test.
        clock.advance(24h);
        // The advance of 24 hours is longer than any sleep used here, and this turn of the event
        // loop lets the sleepers finish before their tasks are checked.
        QCoreApplication::processEvents();
        for (const auto& task : tasks_) {
            EXPECT_TRUE(task.isReady());
        }
    }

    ManualClock clock;
    std::vector<std::string> log;

private:
    std::vector<QCoro::Task<>> tasks_;
};

} // namespace

TEST_F(ManualClockTest, SleeperResumesOnlyOnceAdvancedPastItsDeadlineAndTheEventLoopRuns)
{
    const auto start = clock.now();
    sleepFor(10ms, "a");
    EXPECT_EQ(clock.sleeperCount(), 1u);

    clock.advance(9ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(clock.now() - start, 9ms);

    clock.advance(1ms); // exactly the deadline
    EXPECT_TRUE(log.empty()) << "resumed from inside advance()";
    // The sleeper stops being counted as soon as its deadline is reached, even though it has not
    // resumed yet.
    EXPECT_EQ(clock.sleeperCount(), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(ManualClockTest, SleepersResumeInDeadlineOrder)
{
    sleepFor(30ms, "30");
    sleepFor(10ms, "10");
    sleepFor(20ms, "20-first");
    sleepFor(20ms, "20-second");
    sleepFor(50ms, "50");

    // Passes the deadlines at 10, 20, 20 and 30 and leaves 50 waiting. Equal deadlines keep the
    // order in which the sleeps began.
    clock.advance(35ms);
    QCoreApplication::processEvents();

    EXPECT_EQ(log, (std::vector<std::string>{"10", "20-first", "20-second", "30"}));
    EXPECT_EQ(clock.sleeperCount(), 1u);
}

TEST_F(ManualClockTest, DeadlineAlreadyReachedReturnsWithoutWaiting)
{
    clock.advance(1s);
    // A deadline equal to the current time counts as reached, so the task is ready without a turn
    // of the event loop.
    for (const auto deadline : {Clock::Instant{}, clock.now()}) {
        auto task = clock.sleepUntil(deadline, CancellationToken());
        EXPECT_TRUE(task.isReady());
    }
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(ManualClockTest, CancellationThrowsAndRemovesTheSleeper)
{
    CancellationToken token;
    // The token is passed by value, and copies share their state: cancelling the original below
    // reaches this sleep.
    sleepFor(10ms, "cancelled", token);
    sleepFor(20ms, "kept");
    ASSERT_EQ(clock.sleeperCount(), 2u);

    token.cancel();
    QCoreApplication::processEvents();

    EXPECT_EQ(log, (std::vector<std::string>{"!cancelled"}));
    EXPECT_EQ(clock.sleeperCount(), 1u);

    clock.advance(20ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"!cancelled", "kept"}));
}

TEST_F(ManualClockTest, CancelledTokenThrowsWithoutRegisteringASleeper)
{
    CancellationToken token;
    token.cancel();
    sleepFor(10ms, "a", token);
    // No events are processed first: a token cancelled beforehand makes the sleep throw at once.
    EXPECT_EQ(log, (std::vector<std::string>{"!a"}));
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(ManualClockTest, CancellingAfterTheDeadlinePassedDoesNotCancel)
{
    CancellationToken token;
    // Advancing decides the outcome, so a cancellation that comes between the deadline and the
    // resumption is too late.
    sleepFor(10ms, "a", token);
    clock.advance(10ms);
    token.cancel(); // before the event loop resumes the sleeper
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(ManualClockTest, CancellingOneOfTwoSleepersWithTheSameDeadlineRemovesOnlyThatOne)
{
    CancellationToken token;
    sleepFor(10ms, "kept");
    // Both sleeps end at the same instant, so the one to remove cannot be found by its deadline
    // alone.
    sleepFor(10ms, "cancelled", token);
    token.cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.sleeperCount(), 1u);

    clock.advance(10ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"!cancelled", "kept"}));
}
