#pragma once

#include "Support/Wakeup.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One outcome that any number of coroutines wait for: whoever does the work settles it
// once, with a value or an error, and every waiter, earlier or later, gets a copy of the
// value or the same error. Waiters resume from the event loop. Main thread only.
template <typename T>
class SharedResult {
public:
    static std::shared_ptr<SharedResult> make() { return std::shared_ptr<SharedResult>(new SharedResult()); }

    bool isSettled() const { return value_.has_value() || error_; }

    // Only the first settling counts.
    void succeed(T value)
    {
        if (!isSettled()) {
            value_ = std::move(value);
            wakeWaiters();
        }
    }
    void fail(std::exception_ptr error)
    {
        if (!isSettled()) {
            error_ = std::move(error);
            wakeWaiters();
        }
    }

    // The value once settled, or the error rethrown. Keeps the result alive while waiting.
    static QCoro::Task<T> value(std::shared_ptr<SharedResult> result)
    {
        co_await settlement(result);
        if (result->error_) {
            std::rethrow_exception(result->error_);
        }
        co_return T(*result->value_);
    }

    // Waits until settled, copying nothing: for a large value looked at in place with
    // `settledValue`. Keeps the result alive while waiting.
    static QCoro::Task<> settlement(std::shared_ptr<SharedResult> result)
    {
        if (!result->isSettled()) {
            auto wakeup = Wakeup::make();
            result->waiters_.push_back(wakeup);
            co_await wakeup->wait();
        }
    }

    // The value once settled with one; nullptr before, or after an error.
    const T* settledValue() const { return value_ ? &*value_ : nullptr; }

private:
    SharedResult() = default;

    void wakeWaiters()
    {
        for (const auto& waiter : std::exchange(waiters_, {})) {
            waiter->resume();
        }
    }

    std::optional<T> value_;
    std::exception_ptr error_;
    std::vector<std::shared_ptr<Wakeup>> waiters_;
};
