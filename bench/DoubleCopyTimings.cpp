// Whole-process timings of the double-copy monitor on a private X server (with a window
// manager) and the production adapters: what an idle monitor costs (CPU time and
// wake-ups while nothing is copied), the CPU time per copy, the time from the second copy
// of a pair to the trigger callback (with our copying program and with a real editor
// driven by xdotool, each on a quiet machine and with every core busy twice over), and the
// peak memory while a huge image is copied. Run by scripts/bench.sh; needs Xvfb, xdotool
// and FeatherPad.
//
//   DoubleCopyTimings [--idle-seconds S] [--pairs N] [--image-megabytes M]
#include "IdleWakeups.h"
#include "BusyThreads.h"
#include "XvfbServer.h"

#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"
#include "linux/BootTimeClock.h"
#include "linux/ChangeDrivenTimer.h"
#include "linux/DesktopEntryIndex.h"
#include "linux/IdleThreadPool.h"
#include "linux/x11/X11Clipboard.h"
#include "linux/x11/X11DesktopApplications.h"
#include "linux/x11/X11KeyboardState.h"
#include "linux/x11/XcbConnection.h"
#include "TimingSamples.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

struct Usage {
    double cpuSeconds;
    long peakKilobytes;
};

Usage usage()
{
    rusage now{};
    getrusage(RUSAGE_SELF, &now);
    const auto seconds = [](const timeval& value) { return static_cast<double>(value.tv_sec) + value.tv_usec / 1e6; };
    return Usage{seconds(now.ru_utime) + seconds(now.ru_stime), now.ru_maxrss};
}

// Runs the event loop for `milliseconds`, or until `done` holds when one is given (looked
// at every 100 ms). Its timers end with it: a single-shot timer would still fire after an
// early end, and wake the process in a later measurement.
void runEventLoop(int milliseconds, const std::function<bool()>& done = nullptr)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(milliseconds);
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

double seconds(Clock::Instant instant)
{
    return std::chrono::duration<double>(instant.sinceStart).count();
}

// Each trigger follows the second copy of its pair: the latest publication before it.
void reportLatencies(const char* label, const std::vector<double>& publications, const std::vector<double>& triggers,
                     int pairs)
{
    std::vector<double> latencies;
    for (const double trigger : triggers) {
        const auto second = std::upper_bound(publications.begin(), publications.end(), trigger);
        if (second != publications.begin()) {
            latencies.push_back((trigger - *std::prev(second)) * 1000);
        }
    }
    std::printf("%s: %zu publications, %zu triggers for %d pairs", label, publications.size(), triggers.size(), pairs);
    if (latencies.empty()) {
        std::printf("\n");
        return;
    }
    std::printf("; second copy to trigger: median %.1f ms, 95th percentile %.1f ms, max %.1f ms\n",
                percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(latencies, 1.0));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    keepIdlePoolThreads();
    int idleSeconds = 20;
    int pairs = 40;
    int imageMegabytes = 100;
    for (int index = 1; index + 1 < argc; index += 2) {
        if (std::strcmp(argv[index], "--idle-seconds") == 0) {
            idleSeconds = std::stoi(argv[index + 1]);
        } else if (std::strcmp(argv[index], "--pairs") == 0) {
            pairs = std::stoi(argv[index + 1]);
        } else if (std::strcmp(argv[index], "--image-megabytes") == 0) {
            imageMegabytes = std::stoi(argv[index + 1]);
        }
    }

    XvfbServer server(XvfbServer::Options{.windowManager = true});
    XcbConnection connection(server.display());
    BootTimeClock clock;
    X11Clipboard clipboard(connection, clock);
    X11KeyboardState keyboard(connection, clock);
    X11DesktopApplications applications(connection, DesktopEntryIndex::fromEnvironment(clock));

    // When each publication was seen, and when each trigger came.
    std::vector<double> publications;
    std::vector<double> triggers;
    auto watching = clipboard.publishedChangeCount.observe([&](const std::int64_t& count) {
        publications.push_back(seconds(clipboard.announcementTime(count).value_or(clock.now())));
    });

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

    const IdleWakeups idle = measureIdleWakeups(std::chrono::seconds(idleSeconds));
    std::printf("idle, %d s: CPU %.3f ms per minute, %.1f wake-ups per minute (by thread: %s)\n", idleSeconds,
                idle.cpuMillisecondsPerMinute(), idle.wakeUpsPerMinute(), idle.byThread().c_str());

    const int copies = 2 * pairs;
    const auto copyPairs = [&](const char* label) {
        publications.clear();
        triggers.clear();
        server.run({"xdotool", "keydown", "ctrl"});
        const auto owner =
            server.launch({CLIPBOARD_OWNER_PROGRAM, "--copies", std::to_string(copies), "--gap-ms", "200", "--type",
                           "UTF8_STRING=A copied sentence of ordinary length, to summarize."});
        runEventLoop(copies * 200 + 5000, [&] { return static_cast<int>(triggers.size()) >= pairs; });
        runEventLoop(300);
        server.stop(owner);
        server.run({"xdotool", "keyup", "ctrl"});
        reportLatencies(label, publications, triggers, pairs);
    };

    const auto copyStart = usage();
    copyPairs("our copying program");
    const auto copyEnd = usage();
    if (publications.empty()) {
        return 1;
    }
    {
        const IdleWakeups after = measureIdleWakeups(std::chrono::seconds(idleSeconds));
        std::printf("idle after the copies, %d s: CPU %.3f ms per minute, %.1f wake-ups per minute (by thread: %s)\n",
                    idleSeconds, after.cpuMillisecondsPerMinute(), after.wakeUpsPerMinute(), after.byThread().c_str());
    }
    std::printf("CPU per copy: %.3f ms (whole process, %zu copies)\n",
                (copyEnd.cpuSeconds - copyStart.cpuSeconds) * 1000 / static_cast<double>(publications.size()),
                publications.size());
    {
        const BusyThreads load;
        copyPairs("our copying program, every core busy twice over");
    }

    // A real editor: type a sentence, select it, then tap Control+C twice per pair.
    const auto editor = server.launch(
        {"env", "XDG_CONFIG_HOME=/tmp/orvane-bench-featherpad", "QT_QPA_PLATFORM=xcb", "featherpad", "--standalone"});
    runEventLoop(20000, [&] {
        return server.run({"xdotool", "search", "--onlyvisible", "--class", "featherpad"}) == 0;
    });
    server.run(
        {"sh", "-c", "xdotool windowactivate --sync $(xdotool search --onlyvisible --class featherpad | head -n1)"});
    server.run({"xdotool", "type", "--delay", "5", "A sentence typed into a real editor."});
    server.run({"xdotool", "key", "ctrl+a"});
    runEventLoop(300);
    const int editorPairs = std::max(1, pairs / 4);
    const auto copyInEditor = [&](const char* label) {
        publications.clear();
        triggers.clear();
        for (int pair = 0; pair < editorPairs; ++pair) {
            // The event loop runs while xdotool types, as it does while a person does.
            server.run({"xdotool", "key", "ctrl+c", "sleep", "0.15", "key", "ctrl+c"}, [] { runEventLoop(1); });
            runEventLoop(600);
        }
        reportLatencies(label, publications, triggers, editorPairs);
    };
    copyInEditor("FeatherPad, xdotool key ctrl+c twice 150 ms apart");
    {
        const BusyThreads load;
        copyInEditor("FeatherPad, every core busy twice over");
    }
    server.stop(editor);

    // A huge image: the reads stop a byte past the largest copy any reader takes.
    const std::string imagePath = "/tmp/orvane-bench-image-" + std::to_string(::getpid()) + ".png";
    {
        std::ofstream image(imagePath, std::ios::binary);
        const std::string megabyte(1024 * 1024, '\x5a');
        image << "\x89PNG\r\n\x1a\n";
        for (int index = 0; index < imageMegabytes; ++index) {
            image << megabyte;
        }
    }
    const auto imageStart = usage();
    const auto imageBegan = clock.now();
    publications.clear();
    triggers.clear();
    server.run({"xdotool", "keydown", "ctrl"});
    const auto imageOwner = server.launch(
        {CLIPBOARD_OWNER_PROGRAM, "--copies", "2", "--gap-ms", "200", "--type-file", "image/png=" + imagePath});
    runEventLoop(30000, [&] { return !triggers.empty(); });
    const auto imageEnd = usage();
    server.stop(imageOwner);
    server.run({"xdotool", "keyup", "ctrl"});
    std::remove(imagePath.c_str());
    std::printf("a %d MB image copied twice: %zu triggers after %.0f ms; peak memory %.0f MB before, %.0f MB after "
                "(read limit %.0f MB)\n",
                imageMegabytes, triggers.size(),
                std::chrono::duration<double, std::milli>(clock.now() - imageBegan).count(),
                imageStart.peakKilobytes / 1024.0, imageEnd.peakKilobytes / 1024.0,
                static_cast<double>(X11Clipboard::byteLimit) / (1024 * 1024));
    return 0;
}
