#pragma once

#include <coroutine>
#include <memory>
#include <mutex>

// A one-shot point a coroutine waits at until someone wakes it or cancels the wait.
// The waiting coroutine always resumes from the main event loop, never from inside
// the caller of resume()/cancel(), so a signal handler, or a canceller on another
// thread, can wake it safely. The first of resume() and cancel() wins. Coroutines woken
// on the main thread resume in the order they were woken, by one call from the event
// loop: those they wake in turn resume within that call too.
class Wakeup : public std::enable_shared_from_this<Wakeup> {
public:
    static std::shared_ptr<Wakeup> make() { return std::shared_ptr<Wakeup>(new Wakeup()); }

    void resume() { finish(false); }
    void cancel() { finish(true); }
    bool isFinished() const;

    // Awaiting throws CancellationError when the wait was cancelled.
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<Wakeup> wakeup) : wakeup_(std::move(wakeup)) {}
        bool await_ready() const noexcept;
        bool await_suspend(std::coroutine_handle<> handle);
        void await_resume() const;

    private:
        std::shared_ptr<Wakeup> wakeup_;
    };

    Awaiter wait() { return Awaiter(shared_from_this()); }

private:
    Wakeup() = default;
    void finish(bool cancelled);

    mutable std::mutex mutex_;
    bool finished_ = false;
    bool cancelled_ = false;
    std::coroutine_handle<> waiter_;
};
