#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <ctime>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

// CPU time the calling thread has used, in seconds.
inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The value at `fraction` (0.5 the median, 0.95 the 95th percentile) of the samples, by nearest
// rank; 0 without samples.
inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Prints the median, the 95th percentile and the slowest of `samples`, in `unit`, beside the goal.
inline void reportSamples(const char* name, const std::vector<double>& samples, const char* unit, const char* goal)
{
    std::printf("%s over %zu runs: median %.2f %s, 95th percentile %.2f %s, slowest %.2f %s (%s)\n", name,
                samples.size(), percentile(samples, 0.5), unit, percentile(samples, 0.95), unit, percentile(samples, 1),
                unit, goal);
}

// Runs the event loop for a while, as an application between two inputs does.
inline void runEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The CPU time the whole process has used so far, in seconds.
inline double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the event loop for `seconds` of wall time, asleep whenever nothing is due, so what it
// costs is what the application does; returns the CPU seconds used meanwhile.
inline double sleepInEventLoopFor(double seconds)
{
    const double start = processCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return processCpuSeconds() - start;
}
