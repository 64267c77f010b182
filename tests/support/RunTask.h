#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <variant>

namespace runTaskDetail {

template <typename T>
using TaskValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// QCoro::waitFor never returns when the awaited task throws; carry the exception
// out by hand instead.
template <typename T>
QCoro::Task<> capturingOutcome(QCoro::Task<T> task, std::variant<TaskValue<T>, std::exception_ptr>& outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome = std::monostate{};
        } else {
            outcome = co_await std::move(task);
        }
    } catch (...) {
        outcome = std::current_exception();
    }
}

} // namespace runTaskDetail

// Runs a task to its end on the test's event loop and returns its value, or rethrows
// its exception.
template <typename T>
T runTask(QCoro::Task<T>&& task)
{
    std::variant<runTaskDetail::TaskValue<T>, std::exception_ptr> outcome;
    QCoro::waitFor(runTaskDetail::capturingOutcome<T>(std::move(task), outcome));
    if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
        std::rethrow_exception(*error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::get<T>(std::move(outcome));
    }
}
