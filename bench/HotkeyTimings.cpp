// Whole-process timings of the system-wide shortcuts on a private X server: how long a key
// that xdotool types takes to reach the shortcut's handler (median and 95th percentile), and
// how often the process wakes up while shortcuts are registered and no key is pressed.
// Run by scripts/bench.sh; needs Xvfb and xdotool.
//
//   HotkeyTimings [--presses N] [--idle-seconds S]
#include "IdleWakeups.h"
#include "TarrowKit/System/HotkeyController.h"
#include "XvfbServer.h"
#include "linux/IdleThreadPool.h"
#include "linux/x11/X11GlobalHotkeys.h"
#include "linux/x11/X11KeyboardMapping.h"
#include "linux/x11/XcbConnection.h"
#include "TimingSamples.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

} // namespace

int main(int argc, char** argv)
{
    int presses = 200;
    // Longer than the 30 s after which an idle pooled thread of Qt would end.
    int idleSeconds = 40;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--presses") == 0) {
            presses = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--idle-seconds") == 0) {
            idleSeconds = std::atoi(argv[i + 1]);
        }
    }

    XvfbServer server;
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    QCoreApplication application(argc, argv);
    keepIdlePoolThreads();

    XcbConnection connection(server.display());
    X11KeyboardMapping mapping(connection);
    X11GlobalHotkeys registrar(&connection, &mapping);
    HotkeyController controller(registrar);
    QElapsedTimer clock;
    clock.start();
    qint64 handledAt = -1;
    const auto handled = [&] { handledAt = clock.nsecsElapsed(); };
    if (controller.registerHotkey("toggle", 40, 0x900, handled) != 0
        || controller.registerHotkey("cycle", 38, 0x900, handled) != 0
        || controller.registerHotkey("module.notes", 45, 0x1800, handled) != 0) {
        std::fprintf(stderr, "the shortcuts could not be registered\n");
        return 1;
    }

    // One xdotool reading commands line by line: each press is timed from the moment its
    // line is written, without starting a process per press. The keys of one combination
    // go down without xdotool's default 12 ms between them, which would be its own pacing.
    QProcess xdotool;
    xdotool.start("xdotool", {"-"});
    if (!xdotool.waitForStarted()) {
        std::fprintf(stderr, "xdotool did not start\n");
        return 1;
    }
    std::vector<double> latencies;
    int missed = 0;
    for (int press = -5; press < presses; ++press) {
        handledAt = -1;
        const qint64 sentAt = clock.nsecsElapsed();
        xdotool.write("key --delay 0 ctrl+alt+k\n");
        xdotool.waitForBytesWritten();
        while (handledAt < 0 && clock.nsecsElapsed() - sentAt < 1'000'000'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        if (handledAt < 0) {
            ++missed;
        } else if (press >= 0) { // the first presses also rewrite the keymap
            latencies.push_back((handledAt - sentAt) / 1e6);
        }
        runEventsFor(10);
    }
    xdotool.closeWriteChannel();
    xdotool.waitForFinished();
    runEventsFor(200);

    const IdleWakeups idle = measureIdleWakeups(std::chrono::seconds(idleSeconds));

    std::printf("xdotool key to shortcut handler over %zu presses: median %.2f ms, 95th percentile %.2f ms, "
                "slowest %.2f ms, %d missed\n",
                latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(latencies, 1.0),
                missed);
    std::printf("three shortcuts registered, no key pressed, over %d s: %.3f ms CPU, %ld wake-ups (by thread: %s)\n",
                idleSeconds, idle.cpuSeconds * 1e3, idle.wakeUps, idle.byThread().c_str());
    std::printf("idle wake-ups per minute: %.1f\n", idle.wakeUpsPerMinute());
    return 0;
}
