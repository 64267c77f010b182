/*
 * Checks that a worker runs its jobs one after another away from the calling thread, and that each
 * result or exception comes back through the task that run returns. Handing a job in is enough to
 * have it run; awaiting the task only collects the outcome. What a job shares with its test is
 * atomic or guarded by a mutex, because the two run on different threads.
 */
#include "Support/SerialWorker.h"

#include "RunTask.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <exception>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace std::chrono_literals;

TEST(SerialWorker, ReturnsTheJobsValueComputedOffTheCallingThread)
{
    SerialWorker worker;
    const auto caller = std::this_thread::get_id();
    const auto [value, jobThread] = runTask(worker.run([] {
        return std::pair{std::string("done"), std::this_thread::get_id()};
    }));
    EXPECT_EQ(value, "done");
    EXPECT_NE(jobThread, caller);
}

TEST(SerialWorker, RunsJobsOneAtATimeInTheOrderHandedIn)
{
    SerialWorker worker;
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<int> running = 0;
    std::atomic<int> mostRunning = 0;

    std::vector<QCoro::Task<int>> tasks;
    for (int index = 0; index < 6; ++index) {
        // index is captured by value because the loop can move on before the job runs. The other
        // captures are references to locals, which stay alive while the tasks are awaited below.
        tasks.push_back(worker.run([&, index] {
            // The count rises on entry and falls before the job returns, so jobs running side by
            // side would show up as more than 1.
            const int now = ++running;
            mostRunning = std::max(mostRunning.load(), now);
            // The first job is the slowest: a worker that ran jobs side by side or out of
            // order would let the later ones finish first.
            std::this_thread::sleep_for(index == 0 ? 60ms : 5ms);
            {
                // Keeps the vectors whole even if jobs did overlap, which is the very thing under
                // test.
                std::lock_guard lock(mutex);
                order.push_back(index);
                threads.push_back(std::this_thread::get_id());
            }
            --running;
            return index * 10;
        }));
    }
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(runTask(std::move(tasks[index])), index * 10);
    }

    // All six tasks have been awaited, so no job writes any more and the vectors can be read
    // without the lock.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(mostRunning.load(), 1);
    for (const auto& thread : threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
    }
}

TEST(SerialWorker, JobsExceptionIsRethrownToTheAwaiterAndLaterJobsStillRun)
{
    SerialWorker worker;
    // The return type is spelled out, because a lambda that only throws would be deduced as void.
    auto failing = worker.run([]() -> int { throw std::runtime_error("job failed"); });
    // Handed in before the failure is collected, so it is already with the worker whatever becomes
    // of the job ahead of it.
    auto following = worker.run([] { return 7; });

    try {
        runTask(std::move(failing));
        FAIL() << "expected the job's exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "job failed");
    }
    EXPECT_EQ(runTask(std::move(following)), 7);
}

TEST(SerialWorker, VoidJobsRunAndRethrow)
{
    SerialWorker worker;
    std::atomic<bool> ran = false;
    runTask(worker.run([&] { ran = true; }));
    EXPECT_TRUE(ran);

    EXPECT_THROW(runTask(worker.run([] { throw std::logic_error("void job failed"); })), std::logic_error);
}

TEST(SerialWorker, AwaitingCoroutineResumesOnItsOwnThread)
{
    SerialWorker worker;
    // The lambda needs a name: its captures live in the lambda object and not in the coroutine
    // frame, so it has to outlive the task.
    auto awaiting = [&]() -> QCoro::Task<bool> {
        const auto before = std::this_thread::get_id();
        co_await worker.run([] { std::this_thread::sleep_for(5ms); });
        co_return std::this_thread::get_id() == before;
    };
    EXPECT_TRUE(runTask(awaiting()));
}

TEST(SerialWorker, DestructionWaitsForJobsAlreadyHandedIn)
{
    // An optional lets the test run the destructor at a chosen point, through reset.
    std::optional<SerialWorker> worker(std::in_place);
    std::atomic<bool> finished = false;
    auto task = worker->run([&] {
        std::this_thread::sleep_for(30ms);
        finished = true;
    });
    // Has to block until the job is done, since finished is read right after it and before the
    // task is awaited.
    worker.reset();
    EXPECT_TRUE(finished);
    // The task outlives its worker and still has to complete.
    runTask(std::move(task));
}
