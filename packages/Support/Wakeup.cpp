#include "Support/Wakeup.h"

#include "Support/CancellationError.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

void resumeFromEventLoop(std::coroutine_handle<> handle)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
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
