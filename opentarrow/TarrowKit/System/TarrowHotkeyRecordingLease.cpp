#include "TarrowKit/System/TarrowHotkeyRecordingLease.h"

#include "TarrowKit/App/AppState.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

TarrowHotkeyRecordingLease::TarrowHotkeyRecordingLease(TarrowKeyDownMonitoring& monitoring,
                                                       TarrowKeyDownMonitoring::Token monitor, AppState& appState)
    : monitoring_(monitoring), monitor_(monitor), appState_(&appState), appStateWatcher_(appState.lifetimeWatcher())
{
}

TarrowHotkeyRecordingLease::~TarrowHotkeyRecordingLease()
{
    invalidate();
}

bool TarrowHotkeyRecordingLease::isInvalidated() const
{
    std::lock_guard guard(lock_);
    return isInvalidated_;
}

void TarrowHotkeyRecordingLease::invalidate()
{
    {
        std::lock_guard guard(lock_);
        if (isInvalidated_) {
            return;
        }
        isInvalidated_ = true;
    }
    auto end = [monitoring = &monitoring_, monitor = monitor_, appState = appState_, watcher = appStateWatcher_] {
        monitoring->removeMonitor(monitor);
        if (watcher.isAlive()) {
            appState->isRecordingHotkey = false;
        }
    };
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        end();
    } else {
        QMetaObject::invokeMethod(application, end, Qt::QueuedConnection);
    }
}
