/*
 * Chains operations through shared results: each enqueue makes a new tail and starts a detached
 * task that waits for the old tail, runs its operation and settles the new one.
 */
#include "TarrowKit/App/TarrowLifecycleQueue.h"

#include "Support/DetachedTask.h"

#include <QtGlobal>

#include <exception>
#include <utility>

TarrowLifecycleQueue::Completion TarrowLifecycleQueue::enqueue(Operation operation)
{
    // The task gets its predecessor's completion this way; on the first call that is null, so
    // run() has nothing to wait for.
    auto previous = std::exchange(tail_, SharedResult<bool>::make());
    startDetached([previous = std::move(previous), finished = tail_, operation = std::move(operation)]() mutable {
        return run(std::move(previous), std::move(finished), std::move(operation));
    });
    return tail_;
}

QCoro::Task<> TarrowLifecycleQueue::completed(Completion completion)
{
    // Named: GCC 12 destroys the temporaries of a co_await expression twice.
    QCoro::Task<bool> settled = SharedResult<bool>::value(std::move(completion));
    co_await std::move(settled);
}

QCoro::Task<> TarrowLifecycleQueue::run(Completion previous, Completion finished, Operation operation)
{
    if (previous) {
        QCoro::Task<bool> previousSettled = SharedResult<bool>::value(std::move(previous));
        co_await std::move(previousSettled);
    }
    try {
        // The operation is a by-value parameter, so its captures live in this coroutine's frame
        // while the task it made is suspended.
        QCoro::Task<> running = operation();
        co_await std::move(running);
    } catch (const std::exception& error) {
        qWarning("A panel lifecycle operation failed: %s", error.what());
    } catch (...) {
        qWarning("A panel lifecycle operation failed");
    }
    // Reached after a failure too, since both handlers swallow it; otherwise every later operation
    // would wait forever.
    finished->succeed(true);
}
