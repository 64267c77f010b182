#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <utility>

// Starts work that runs on its own: `start` (a function returning a QCoro::Task<>)
// is called on the next turn of the event loop, and the task runs on to its end with
// nobody awaiting it. Its coroutine must catch every exception itself, and after
// each co_await check that what it works for still exists (see LifetimeGuard).
template <typename Start>
void startDetached(Start start)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [start = std::move(start)]() mutable { QCoro::Task<> task = start(); },
        Qt::QueuedConnection);
}
