/*
 * Checks the clock against the kernel's own CLOCK_BOOTTIME and runs its sleeps to their end
 * through runTask. The cases cover a sleep that reaches its deadline, one cancelled before or
 * while it waits, and one whose deadline has already passed. The last two tests also count the
 * process's open descriptors, so that a timer left open shows as a difference, and check that
 * sleeps under way together wake by deadline and not in the order they were started.
 */
#include "linux/BootTimeClock.h"

#include "Support/CancellationError.h"

#include "RunTask.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>
#include <time.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Counts the entries of /proc/self/fd, where Linux lists this process's open descriptors. Reading
// that folder needs a descriptor too, which is part of each count alike, so only the comparison of
// two counts means something.
std::size_t openDescriptorCount()
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

} // namespace

TEST(BootTimeClock, NowFollowsTheBootTimeClock)
{
    BootTimeClock clock;
    timespec before{};
    // The two raw readings enclose the clock's two, which gives bounds that hold however slowly
    // the test runs.
    clock_gettime(CLOCK_BOOTTIME, &before);
    const auto first = clock.now();
    std::this_thread::sleep_for(2ms);
    const auto second = clock.now();
    timespec after{};
    clock_gettime(CLOCK_BOOTTIME, &after);

    EXPECT_GT(second, first);
    EXPECT_GE(first.sinceStart, std::chrono::seconds(before.tv_sec) + std::chrono::nanoseconds(before.tv_nsec));
    EXPECT_LE(second.sinceStart, std::chrono::seconds(after.tv_sec) + std::chrono::nanoseconds(after.tv_nsec));
}

TEST(BootTimeClock, ShortSleepEndsAtOrAfterItsDeadline)
{
    BootTimeClock clock;
    // Only the lower bound is checked, as a busy machine may wake the sleeper late by any amount.
    const auto deadline = clock.now() + 20ms;
    runTask(clock.sleepUntil(deadline, CancellationToken()));
    EXPECT_GE(clock.now(), deadline);

    const auto start = clock.now();
    runTask(clock.sleep(secondsDuration(0.015), CancellationToken()));
    EXPECT_GE(clock.now() - start, 15ms);
}

TEST(BootTimeClock, CancellingALongSleepFromTheEventLoopThrows)
{
    BootTimeClock clock;
    CancellationToken token;
    // The timer fires only while the event loop runs, which runTask must therefore keep going. The
    // lambda holds a copy of the token, so the cancel reaches the sleep only because copies share
    // their state.
    QTimer::singleShot(10ms, [token] { token.cancel(); });
    EXPECT_THROW(runTask(clock.sleep(10s, token)), CancellationError);
}

TEST(BootTimeClock, CancellingALongSleepFromAnotherThreadThrows)
{
    BootTimeClock clock;
    CancellationToken token;
    // The jthread joins when the test ends. If the cancel from the other thread went unnoticed,
    // the sleep would end after 10 s without an exception and the expectation would fail.
    std::jthread canceller([token] {
        std::this_thread::sleep_for(10ms);
        token.cancel();
    });
    EXPECT_THROW(runTask(clock.sleep(10s, token)), CancellationError);
}

TEST(BootTimeClock, CancelledTokenThrowsBeforeSleeping)
{
    BootTimeClock clock;
    CancellationToken token;
    token.cancel();
    auto task = clock.sleep(10s, token);
    EXPECT_TRUE(task.isReady()); // finished without the event loop running
    EXPECT_THROW(runTask(std::move(task)), CancellationError);

    // This deadline has passed, so there is nothing to wait for, yet the cancelled token comes
    // first and the task throws instead of returning normally.
    auto pastDeadline = clock.sleepUntil(Clock::Instant{}, token);
    EXPECT_THROW(runTask(std::move(pastDeadline)), CancellationError);
}

TEST(BootTimeClock, DeadlineInThePastReturnsAtOnce)
{
    BootTimeClock clock;
    // Covers the clock's zero, a second ago and the present. The last is read before sleepUntil
    // looks at the time, so it is already reached by then.
    for (const auto deadline : {Clock::Instant{}, clock.now() + Clock::Duration(-1s), clock.now()}) {
        auto task = clock.sleepUntil(deadline, CancellationToken());
        EXPECT_TRUE(task.isReady());
        EXPECT_NO_THROW(runTask(std::move(task)));
    }
    auto negative = clock.sleep(-5s, CancellationToken());
    EXPECT_TRUE(negative.isReady());
    runTask(std::move(negative));
}

TEST(BootTimeClock, SleepsReleaseTheirTimers)
{
    BootTimeClock clock;
    runTask(clock.sleep(1ms, CancellationToken())); // lets the event loop set itself up
    const auto before = openDescriptorCount();

    // Each round ends one sleep by its deadline and one by cancellation. Repeating it makes a
    // descriptor lost on either path add up.
    for (int index = 0; index < 5; ++index) {
        runTask(clock.sleep(1ms, CancellationToken()));
        CancellationToken token;
        QTimer::singleShot(1ms, [token] { token.cancel(); });
        EXPECT_THROW(runTask(clock.sleep(10s, token)), CancellationError);
    }

    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(BootTimeClock, SleepsUnderWayShareOneTimerAndWakeInDeadlineOrder)
{
    BootTimeClock clock;
    runTask(clock.sleep(1ms, CancellationToken())); // lets the event loop and the timer set themselves up
    const auto before = openDescriptorCount();

    std::vector<int> woken;
    std::size_t descriptorsWhileWaiting = 0;
    // Records the name when the sleep ends and the negated name when it is cancelled. The lambda
    // is kept in a variable because a coroutine reaches its captures through the closure object,
    // which must outlive the waits; the parameters are copied into the coroutine's frame.
    const auto sleeper = [&](int name, std::chrono::milliseconds delay, CancellationToken token) -> QCoro::Task<> {
        try {
            co_await clock.sleep(delay, token);
            woken.push_back(name);
        } catch (const CancellationError&) {
            woken.push_back(-name);
        }
    };
    CancellationToken cancelled;
    auto all = [&]() -> QCoro::Task<> {
        // QCoro tasks run at once up to their first suspension, so all four sleeps are waiting
        // when the descriptors are counted. They start as 3, 1, 4, 2, so that the start order
        // cannot pass for the deadline order.
        auto third = sleeper(3, 30ms, CancellationToken());
        auto first = sleeper(1, 10ms, CancellationToken());
        auto gone = sleeper(4, 15ms, cancelled);
        auto second = sleeper(2, 20ms, CancellationToken());
        descriptorsWhileWaiting = openDescriptorCount();
        // Cancelled before any deadline, so -4 is recorded first although its 15 ms lie after the
        // 10 ms of the first sleeper.
        cancelled.cancel();
        co_await std::move(first);
        co_await std::move(gone);
        co_await std::move(second);
        co_await std::move(third);
    };
    runTask(all());

    EXPECT_EQ(woken, (std::vector<int>{-4, 1, 2, 3}));
    // The warm-up sleep already left what the clock keeps open; four sleeps at once add nothing to
    // it.
    EXPECT_EQ(descriptorsWhileWaiting, before);
    EXPECT_EQ(openDescriptorCount(), before);
}
