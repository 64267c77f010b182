#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "Support/EventLoopTurn.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <variant>

// One background thread that runs jobs one at a time, in the order they were handed
// in. The awaiting coroutine resumes on its own thread with the job's result, or the
// job's exception rethrown there, always from the event loop and after what was posted
// there while the job ran (a cancellation, say), even when the job ended before anyone
// waited for it.
class SerialWorker {
public:
    SerialWorker() { pool_.setMaxThreadCount(1); }
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;
    // Waits for the jobs already handed in.
    ~SerialWorker() { waitForDone(); }

    // Waits for the jobs already handed in and ends the thread (a job handed in later starts
    // another). For an owner that shares the worker with work that may outlive it: nothing of
    // the worker runs past this call.
    void waitForDone() { pool_.waitForDone(); }

    // The job is queued at once, before the first suspension of the returned task.
    template <typename Job>
    QCoro::Task<std::invoke_result_t<Job>> run(Job job)
    {
        using Result = std::invoke_result_t<Job>;
        using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
        using Outcome = std::variant<Value, std::exception_ptr>;
        QFuture<Outcome> future = QtConcurrent::run(&pool_, [job = std::move(job)]() mutable -> Outcome {
            try {
                if constexpr (std::is_void_v<Result>) {
                    job();
                    return Value{};
                } else {
                    return job();
                }
            } catch (...) {
                return std::current_exception();
            }
        });
        Outcome outcome = co_await future;
        co_await EventLoopTurn{};
        if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
            std::rethrow_exception(*error);
        }
        if constexpr (!std::is_void_v<Result>) {
            co_return std::get<Value>(std::move(outcome));
        }
    }

private:
    QThreadPool pool_;
};
