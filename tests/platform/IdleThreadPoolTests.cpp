#include "linux/IdleThreadPool.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <thread>

namespace {

// Runs a job on the global pool and returns, once the job's thread waits for the next, the
// kernel's id of that thread (never that of another thread while the process runs).
pid_t threadOfAJobRunToTheEnd()
{
    std::promise<pid_t> ran;
    QThreadPool::globalInstance()->start([&ran] { ran.set_value(gettid()); });
    const pid_t thread = ran.get_future().get();
    while (QThreadPool::globalInstance()->activeThreadCount() > 0) {
        std::this_thread::yield();
    }
    return thread;
}

} // namespace

TEST(IdleThreadPoolTests, IdleThreadsEndAndTheNextJobRunsOnANewOne)
{
    keepIdlePoolThreads();
    QThreadPool::globalInstance()->waitForDone(); // no thread left from elsewhere
    const pid_t first = threadOfAJobRunToTheEnd();
    endIdlePoolThreads();
    EXPECT_NE(threadOfAJobRunToTheEnd(), first);
}

// The main thread never waits for a job: with one under way, the call returns at once and the
// job runs on to its end.
TEST(IdleThreadPoolTests, AJobUnderWayIsLeftToRun)
{
    std::promise<void> started;
    std::promise<void> release;
    std::promise<bool> finished;
    QThreadPool::globalInstance()->start([&started, &finished, releasing = release.get_future().share()] {
        started.set_value();
        releasing.wait();
        finished.set_value(true);
    });
    started.get_future().wait();

    endIdlePoolThreads();
    release.set_value();
    EXPECT_TRUE(finished.get_future().get());
    QThreadPool::globalInstance()->waitForDone();
}
