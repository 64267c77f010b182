#pragma once

#include <chrono>
#include <string>
#include <vector>

// What the process's threads do while the Qt event loop runs with nothing to do.
//
// A thread of the measurement's own sleeps through the interval, reads every other
// thread's count of voluntary context switches (each is one time the thread blocked, so
// one wake-up before it) from /proc, and only then asks the event loop to stop: ending
// the measurement wakes nothing that is counted. A thread that ended in the interval
// woke up to end (its counts go with it) and counts as one wake-up; a thread that began
// counts its own blocks (one that began and ended within it goes unseen, but not the
// thread that started it).
struct IdleWakeups {
    struct Thread {
        std::string name;
        long wakeUps = 0;
        // Began, or ended, within the interval.
        bool began = false;
        bool ended = false;
    };

    double seconds = 0;
    // The whole process but the measuring thread.
    double cpuSeconds = 0;
    long wakeUps = 0;
    // The threads that woke up, began or ended.
    std::vector<Thread> threads;

    double wakeUpsPerMinute() const { return seconds > 0 ? wakeUps * 60.0 / seconds : 0; }
    double cpuMillisecondsPerMinute() const { return seconds > 0 ? cpuSeconds * 1e3 * 60.0 / seconds : 0; }
    // "none", or the threads that woke, for example "QXcbEventQueue 2, Thread (pooled) 1 (ended)".
    std::string byThread() const;
};

// Runs the Qt event loop of the calling thread for `settle` (not measured: the loop
// reaches its wait) and then for `interval` (measured).
IdleWakeups measureIdleWakeups(std::chrono::milliseconds interval,
                               std::chrono::milliseconds settle = std::chrono::milliseconds(200));
