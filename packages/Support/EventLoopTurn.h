#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

// Awaiting it suspends the coroutine and resumes it from the main event loop, after every
// event already posted there.
struct EventLoopTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};
