// Whole-process timings of the double-copy monitor on a private X server with the
// production adapters: what an idle monitor costs (CPU time and wake-ups while nothing is
// copied), the CPU time per copy, and the time from the second copy of a pair to the
// trigger callback. Run by scripts/bench.sh; needs Xvfb and xdotool.
//
//   DoubleCopyTimings [--idle-seconds S] [--pairs N]
#include "XvfbServer.h"

#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"
#include "linux/BootTimeClock.h"
#include "linux/ChangeDrivenTimer.h"
#include "linux/DesktopEntryIndex.h"
#include "linux/X11Clipboard.h"
#include "linux/X11DesktopApplications.h"
#include "linux/X11KeyboardState.h"
#include "linux/XcbConnection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Usage {
    double cpuSeconds;
    long contextSwitches;
};

Usage usage()
{
    rusage now{};
    getrusage(RUSAGE_SELF, &now);
    const auto seconds = [](const timeval& value) { return static_cast<double>(value.tv_sec) + value.tv_usec / 1e6; };
    return Usage{seconds(now.ru_utime) + seconds(now.ru_stime), now.ru_nvcsw + now.ru_nivcsw};
}

// Runs the event loop for `milliseconds`, or until `done` holds when one is given (looked
// at every 100 ms: the idle measurement gives none, so nothing but the monitor wakes up).
void runEventLoop(int milliseconds, const std::function<bool()>& done = nullptr)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    QTimer check;
    if (done) {
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (done()) {
                loop.quit();
            }
        });
        check.start(100);
    }
    loop.exec();
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values.at(index);
}

double seconds(Clock::Instant instant) { return std::chrono::duration<double>(instant.sinceStart).count(); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int idleSeconds = 20;
    int pairs = 40;
    for (int index = 1; index + 1 < argc; index += 2) {
        if (std::strcmp(argv[index], "--idle-seconds") == 0) {
            idleSeconds = std::stoi(argv[index + 1]);
        } else if (std::strcmp(argv[index], "--pairs") == 0) {
            pairs = std::stoi(argv[index + 1]);
        }
    }

    XvfbServer server;
    XcbConnection connection(server.display());
    BootTimeClock clock;
    X11Clipboard clipboard(connection, clock);
    X11KeyboardState keyboard(connection, clock);
    X11DesktopApplications applications(connection, DesktopEntryIndex::fromEnvironment(clock));

    // When each publication was seen, and when each trigger came.
    std::vector<double> publications;
    std::vector<double> triggers;
    auto watching = clipboard.publishedChangeCount.observe([&](const std::int64_t&) { publications.push_back(seconds(clock.now())); });

    PasteboardDoubleCopyMonitor monitor(
        DoubleCopyConfiguration::standard(),
        PasteboardDoubleCopyMonitor::Ports{
            .pasteboard = clipboard,
            .keyboard = keyboard,
            .applications = applications,
            .clock = clock,
            .makeTimer = [&] { return std::make_unique<ChangeDrivenTimer>(clock, clipboard.publishedChangeCount); }},
        false, nullptr, [&](const DoubleCopyEvent&) { triggers.push_back(seconds(clock.now())); });
    monitor.start();
    runEventLoop(500);

    const auto idleStart = usage();
    runEventLoop(idleSeconds * 1000);
    const auto idleEnd = usage();
    const double minutes = idleSeconds / 60.0;
    std::printf("idle, %d s: CPU %.3f ms per minute, %.1f wake-ups per minute\n", idleSeconds,
                (idleEnd.cpuSeconds - idleStart.cpuSeconds) * 1000 / minutes,
                static_cast<double>(idleEnd.contextSwitches - idleStart.contextSwitches) / minutes);

    server.run({"xdotool", "keydown", "ctrl"});
    publications.clear();
    const int copies = 2 * pairs;
    const auto copyStart = usage();
    const auto owner = server.launch({CLIPBOARD_OWNER_PROGRAM, "--copies", std::to_string(copies), "--gap-ms", "200",
                                      "--type", "UTF8_STRING=A copied sentence of ordinary length, to summarize."});
    runEventLoop(copies * 200 + 5000, [&] { return static_cast<int>(triggers.size()) >= pairs; });
    runEventLoop(300);
    const auto copyEnd = usage();
    server.stop(owner);
    server.run({"xdotool", "keyup", "ctrl"});

    std::printf("copies: %zu publications seen, %zu triggers for %d pairs\n", publications.size(), triggers.size(), pairs);
    if (publications.empty() || triggers.empty()) {
        return 1;
    }
    std::printf("CPU per copy: %.3f ms (whole process, %zu copies)\n",
                (copyEnd.cpuSeconds - copyStart.cpuSeconds) * 1000 / static_cast<double>(publications.size()),
                publications.size());

    // Each trigger follows the second copy of its pair: the latest publication before it.
    std::vector<double> latencies;
    for (const double trigger : triggers) {
        const auto second = std::upper_bound(publications.begin(), publications.end(), trigger);
        if (second != publications.begin()) {
            latencies.push_back((trigger - *std::prev(second)) * 1000);
        }
    }
    std::printf("second copy to trigger: median %.1f ms, 95th percentile %.1f ms, max %.1f ms (%zu triggers)\n",
                percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(latencies, 1.0), latencies.size());
    return 0;
}
