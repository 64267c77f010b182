#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

#include <functional>
#include <thread>

// Runs the event loop until `condition` holds or `timeoutMs` passes; false on the timeout (a
// generous default: it only bounds how long a failing test waits).
// The loop waits for events as an application's does, rather than spinning: the X
// connection hands out the events it queued while fetching a reply just before the loop
// blocks, and a spinning loop never blocks.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the loop to look again.
    QTimer look;
    look.start(20);
    while (!condition()) {
        if (elapsed.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop for `durationMs`: for what takes several frames to draw.
inline void runEventLoopFor(int durationMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(durationMs);
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
