#include "TarrowKit/App/TarrowLifecycleQueue.h"

#include "Support/DetachedTask.h"

#include <QtGlobal>

#include <exception>
#include <utility>

TarrowLifecycleQueue::Completion TarrowLifecycleQueue::enqueue(Operation operation)
{
    auto previous = std::exchange(tail_, SharedResult<bool>::make());
    startDetached([previous = std::move(previous), finished = tail_, operation = std::move(operation)]() mutable {
        return run(std::move(previous), std::move(finished), std::move(operation));
    });
    return tail_;
}

QCoro::Task<> TarrowLifecycleQueue::completed(Completion completion)
{
    co_await SharedResult<bool>::value(std::move(completion));
}

QCoro::Task<> TarrowLifecycleQueue::run(Completion previous, Completion finished, Operation operation)
{
    if (previous) {
        co_await SharedResult<bool>::value(std::move(previous));
    }
    try {
        co_await operation();
    } catch (const std::exception& error) {
        qWarning("A panel lifecycle operation failed: %s", error.what());
    } catch (...) {
        qWarning("A panel lifecycle operation failed");
    }
    finished->succeed(true);
}
