#include "Support/Wakeup.h"

#include "Support/CancellationError.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <deque>
#include <utility>

namespace {

// The coroutines woken on the main thread, resumed in the order they were woken by one call
// posted to the event loop. An element handed along a chain of streams wakes each link in
// turn within that one call, where a call posted per coroutine cost each link a turn of the
// event loop and a wake-up of it. Main thread only.
class MainThreadResumptions {
public:
    static MainThreadResumptions& shared()
    {
        static MainThreadResumptions resumptions;
        return resumptions;
    }

    void add(std::coroutine_handle<> handle)
    {
        if (!application_ || application_ != QCoreApplication::instance()) {
            follow(QCoreApplication::instance());
        }
        handles_.push_back(handle);
        if (!posted_ && !resuming_) {
            post();
        }
    }

private:
    // Coroutines that keep waking each other still leave the event loop its turns.
    static constexpr int mostPerCall = 64;

    // Marks a call resuming coroutines, nested ones included, until it returns or throws.
    class ResumingScope {
    public:
        explicit ResumingScope(bool& resuming) : resuming_(resuming), outer_(std::exchange(resuming, true)) {}
        ResumingScope(const ResumingScope&) = delete;
        ResumingScope& operator=(const ResumingScope&) = delete;
        ~ResumingScope() { resuming_ = outer_; }

    private:
        bool& resuming_;
        bool outer_;
    };

    void follow(QCoreApplication* application)
    {
        // The calls posted to an application that has ended never ran.
        handles_.clear();
        posted_ = false;
        resuming_ = false;
        application_ = application;
        // A resumed coroutine that handles events itself (an event loop of its own) has the
        // coroutines woken meanwhile resumed there.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(application->thread())) {
            const auto postWhileResuming = [this] {
                if (resuming_ && !posted_ && !handles_.empty()) {
                    post();
                }
            };
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, postWhileResuming);
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, postWhileResuming);
        }
    }

    void post()
    {
        posted_ = true;
        QMetaObject::invokeMethod(
            application_, [this] { resume(); }, Qt::QueuedConnection);
    }

    void resume()
    {
        posted_ = false;
        {
            const ResumingScope scope(resuming_);
            for (int count = 0; count < mostPerCall && !handles_.empty(); ++count) {
                const std::coroutine_handle<> handle = handles_.front();
                handles_.pop_front();
                handle.resume();
            }
        }
        if (!handles_.empty() && !posted_) {
            post();
        }
    }

    QPointer<QCoreApplication> application_;
    std::deque<std::coroutine_handle<>> handles_;
    bool posted_ = false;
    bool resuming_ = false;
};

void resumeFromEventLoop(std::coroutine_handle<> handle)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        MainThreadResumptions::shared().add(handle);
        return;
    }
    QMetaObject::invokeMethod(
        application, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace

bool Wakeup::isFinished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

void Wakeup::finish(bool cancelled)
{
    std::coroutine_handle<> waiter;
    {
        std::lock_guard lock(mutex_);
        if (finished_) {
            return;
        }
        finished_ = true;
        cancelled_ = cancelled;
        waiter = std::exchange(waiter_, {});
    }
    if (waiter) {
        resumeFromEventLoop(waiter);
    }
}

bool Wakeup::Awaiter::await_ready() const noexcept
{
    return wakeup_->isFinished();
}

bool Wakeup::Awaiter::await_suspend(std::coroutine_handle<> handle)
{
    std::lock_guard lock(wakeup_->mutex_);
    if (wakeup_->finished_) {
        return false;
    }
    wakeup_->waiter_ = handle;
    return true;
}

void Wakeup::Awaiter::await_resume() const
{
    std::lock_guard lock(wakeup_->mutex_);
    if (wakeup_->cancelled_) {
        throw CancellationError();
    }
}
