/*
 * Checks two timers on a manual clock, so that seconds pass without real waiting. The expansion
 * controller holds one armed action and runs it at its deadline unless it is cancelled, destroyed
 * or armed again. The deadline race runs a piece of work against a timeout and the caller's
 * cancellation token, and reports which of them came first. Time moves only when a test advances
 * the clock, and pending events must be run before coroutines react to something that happened
 * without an advance.
 */
#include "TarrowKit/App/TarrowUnattendedExpansionController.h"
#include "TarrowKit/App/TaskDeadlineRace.h"

#include "Support/CancellationError.h"
#include "ManualTime.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace {

using Outcome = TaskDeadlineRace::Outcome;

double secondsSince(const ManualClock& clock, Clock::Instant start)
{
    return std::chrono::duration<double>(clock.now() - start).count();
}

// Fixture that logs which action ran and at what time. clock is declared before start because
// start is initialised by reading it.
class UnattendedExpansionTests : public ::testing::Test {
protected:
    // An action that records, by name, when it ran.
    std::function<void()> action(std::string name)
    {
        // The time is read when the action runs, not when it is created, so the log holds the real
        // firing moment. The lambda points to the fixture, which outlives the controllers local to
        // a test.
        return [this, name] { fired.emplace_back(name, secondsSince(clock, start)); };
    }

    ManualClock clock;
    Clock::Instant start = clock.now();
    std::vector<std::pair<std::string, double>> fired;
};

TEST_F(UnattendedExpansionTests, FiresOnceAtTheDeadlineAndDisarms)
{
    TarrowUnattendedExpansionController controller(clock);
    controller.arm(secondsDuration(4), action("compact"));
    advanceInSteps(clock, 3.99);
    EXPECT_TRUE(fired.empty());
    // Goes on to 5.99 s, well past the deadline, so a second firing would show up in the count.
    advanceInSteps(clock, 2);
    ASSERT_EQ(fired.size(), 1U);
    EXPECT_EQ(fired[0].first, "compact");
    EXPECT_NEAR(fired[0].second, 4.0, 0.006);
    EXPECT_FALSE(controller.isArmed());
    // No sleeper left on the clock means that the controller's worker has ended and is not waiting
    // for another turn.
    EXPECT_EQ(clock.sleeperCount(), 0U);
}

TEST_F(UnattendedExpansionTests, ReArmingMovesTheDeadlineAndRunsOnlyTheLatestAction)
{
    TarrowUnattendedExpansionController controller(clock);
    controller.arm(secondsDuration(4), action("first"));
    advanceInSteps(clock, 2);
    // Armed again at 2 s, so the deadline moves to 2 + 4 = 6 s. The original one at 4 s passes
    // without running either action.
    controller.arm(secondsDuration(4), action("second"));
    advanceInSteps(clock, 6);
    ASSERT_EQ(fired.size(), 1U);
    EXPECT_EQ(fired[0].first, "second");
    EXPECT_NEAR(fired[0].second, 6.0, 0.006);
}

TEST_F(UnattendedExpansionTests, AnEarlierDeadlineTakesEffectAtTheWakeUpAlreadyPlanned)
{
    TarrowUnattendedExpansionController controller(clock);
    controller.arm(secondsDuration(4), action("first"));
    advanceInSteps(clock, 1);
    // The new deadline would be 1 + 1 = 2 s, but the worker already sleeps until 4 s and is not
    // woken early. The second action therefore runs at 4 s, and callers cannot count on a shorter
    // duration taking effect sooner.
    controller.arm(secondsDuration(1), action("second"));
    advanceInSteps(clock, 5);
    ASSERT_EQ(fired.size(), 1U);
    EXPECT_EQ(fired[0].first, "second");
    EXPECT_NEAR(fired[0].second, 4.0, 0.006);
}

TEST_F(UnattendedExpansionTests, CancellingOrDestroyingBeforeTheDeadlineRunsNothing)
{
    TarrowUnattendedExpansionController controller(clock);
    controller.arm(secondsDuration(4), action("cancelled"));
    advanceInSteps(clock, 1);
    controller.cancel();
    {
        TarrowUnattendedExpansionController destroyed(clock);
        destroyed.arm(secondsDuration(2), action("destroyed"));
        // Gives the worker a turn before the scope ends, so the controller is destroyed with its
        // wait under way and not merely queued.
        runPendingEvents();
    }
    advanceInSteps(clock, 6);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(clock.sleeperCount(), 0U);

    controller.arm(secondsDuration(1), action("again"));
    advanceInSteps(clock, 2);
    ASSERT_EQ(fired.size(), 1U) << "a cancelled controller can be armed again";
    EXPECT_EQ(fired[0].first, "again");
}

TEST_F(UnattendedExpansionTests, ZeroOrNegativeDurationsFireOnTheWorkersFirstTurn)
{
    for (const double seconds : {0.0, -3.0}) {
        // Both durations share the fixture's log, so the entry from the first round must go before
        // the next count.
        fired.clear();
        TarrowUnattendedExpansionController controller(clock);
        controller.arm(secondsDuration(seconds), action("now"));
        // arm must return before the action runs, so a caller can finish its own update first even
        // with a duration of zero or less.
        EXPECT_TRUE(fired.empty()) << "not inside arm";
        runPendingEvents();
        EXPECT_EQ(fired.size(), 1U) << seconds;
    }
}

// Work that sleeps on the clock for its duration and records whether its token stopped it.
struct RecordedWork {
    bool started = false;
    bool finished = false;
    bool cancelled = false;
};

// The token is taken by value and lives in the coroutine's frame, whereas clock and record are
// plain pointers that must outlive the task. Only CancellationError is caught; any other exception
// goes on to whoever awaits the work.
QCoro::Task<> sleepingWork(ManualClock* clock, double seconds, CancellationToken token, RecordedWork* record)
{
    record->started = true;
    try {
        co_await clock->sleep(secondsDuration(seconds), token);
        record->finished = true;
    } catch (const CancellationError&) {
        record->cancelled = true;
    }
}

// Holds the race by value so that it stays alive until run has returned. The outcome stays empty
// until then, which lets the tests tell undecided from decided.
QCoro::Task<> runRace(std::shared_ptr<TaskDeadlineRace> race, double timeout, CancellationToken caller,
                      TaskDeadlineRace::Work work, std::optional<Outcome>* outcome)
{
    *outcome = co_await race->run(secondsDuration(timeout), std::move(caller), std::move(work));
}

class TaskDeadlineRaceTests : public ::testing::Test {
protected:
    // Starts a race whose work sleeps for workSeconds. It hands over a copy of caller, and
    // cancelling the fixture's token later still reaches the race. The work refers to the
    // fixture's clock and record.
    QCoro::Task<> race(double workSeconds, double timeout)
    {
        TaskDeadlineRace::Work work = [this, workSeconds](CancellationToken token) {
            return sleepingWork(&clock, workSeconds, std::move(token), &record);
        };
        return runRace(TaskDeadlineRace::make(clock), timeout, caller, std::move(work), &outcome);
    }

    ManualClock clock;
    Clock::Instant start = clock.now();
    CancellationToken caller;
    RecordedWork record;
    std::optional<Outcome> outcome;
    std::optional<double> decidedAt;
    // Called while the clock advances in steps. It keeps the first time at which an outcome is
    // present, so the result is exact only to about one step and the tests compare with a
    // tolerance.
    std::function<void()> noteDecision = [this] {
        if (outcome && !decidedAt) {
            decidedAt = secondsSince(clock, start);
        }
    };
};

TEST_F(TaskDeadlineRaceTests, WorkThatFinishesInTimeCompletesAndIsLeftAlone)
{
    auto running = race(0.5, 2);
    advanceInSteps(clock, 3, noteDecision);
    EXPECT_EQ(outcome, Outcome::completed);
    // If no decision was noted, -1 fails the comparison, where value() would throw.
    EXPECT_NEAR(decidedAt.value_or(-1), 0.5, 0.011);
    EXPECT_TRUE(record.finished);
    EXPECT_FALSE(record.cancelled);
    EXPECT_EQ(clock.sleeperCount(), 0U) << "the timer stops";
}

TEST_F(TaskDeadlineRaceTests, SlowWorkTimesOutAndIsCancelled)
{
    auto running = race(5, 2);
    // Advances to 3 s, past the timeout at 2 s but short of the work's 5 s, so the work can end
    // only by being cancelled.
    advanceInSteps(clock, 3, noteDecision);
    EXPECT_EQ(outcome, Outcome::timedOut);
    EXPECT_NEAR(decidedAt.value_or(-1), 2.0, 0.011);
    EXPECT_TRUE(record.cancelled);
}

TEST_F(TaskDeadlineRaceTests, CancellingTheCallerWhileWaitingCancelsTheWork)
{
    auto running = race(5, 2);
    // At 1 s neither the work nor the timeout is due, which leaves the caller's token as the only
    // possible cause.
    advanceInSteps(clock, 1);
    caller.cancel();
    runPendingEvents();
    EXPECT_EQ(outcome, Outcome::cancelled);
    EXPECT_TRUE(record.cancelled);
    EXPECT_EQ(clock.sleeperCount(), 0U);
}

TEST_F(TaskDeadlineRaceTests, ACallerCancelledBeforeTheStartIsAnsweredAtOnceAndTheWorkNeverRuns)
{
    caller.cancel();
    auto running = race(5, 2);
    runPendingEvents();
    EXPECT_EQ(outcome, Outcome::cancelled);
    // A false here means that the work was never entered, not that it was started and then
    // stopped.
    EXPECT_FALSE(record.started);
}

TEST_F(TaskDeadlineRaceTests, ACancellationFromAnotherThreadDecidesTheRace)
{
    auto running = race(5, 2);
    runPendingEvents();
    // Joining ensures that cancel has returned before the test goes on. The thread uses its own
    // copy of the token, and the events run afterwards let the race finish on this thread.
    std::thread([token = caller] { token.cancel(); }).join();
    runPendingEvents();
    EXPECT_EQ(outcome, Outcome::cancelled);
    EXPECT_TRUE(record.cancelled);
    // Moves past the 2 s timeout as well, which must not replace the outcome already reported.
    advanceInSteps(clock, 3);
    EXPECT_EQ(outcome, Outcome::cancelled) << "the first decision stands";
}

} // namespace
