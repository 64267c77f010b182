#pragma once

#include "Support/SharedResult.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// Runs the panel's presentation changes strictly one after another, in the order they were
// queued: none is cancelled, merged or skipped, and a failing one does not stop the next.
// Each operation starts on a later event-loop turn than its enqueueing, once the operation
// before it has finished. An operation must not wait for a completion of this queue: it would
// wait for its own successor. Operations outlive the queue; what they work on must be checked
// by the operations themselves. Main thread only.
class TarrowLifecycleQueue {
public:
    using Operation = std::function<QCoro::Task<>()>;
    // Settles (never with an error) once its operation has run.
    using Completion = std::shared_ptr<SharedResult<bool>>;

    TarrowLifecycleQueue() = default;
    TarrowLifecycleQueue(const TarrowLifecycleQueue&) = delete;
    TarrowLifecycleQueue& operator=(const TarrowLifecycleQueue&) = delete;

    Completion enqueue(Operation operation);

    // Finishes when the operation of `completion` has run.
    static QCoro::Task<> completed(Completion completion);

private:
    static QCoro::Task<> run(Completion previous, Completion finished, Operation operation);

    Completion tail_;
};
