// Whole-process timings of the panel shell on a private X server with openbox, started as a
// panel application starts (the X11 platform, the delegate, the default surface over the
// configuration's own views): the time from the start to the first compact placement, from a
// press of the global shortcut that xdotool types to the start of the expand, and what an idle
// compact shell costs (CPU time and wake-ups while nothing changes). Run by scripts/bench.sh;
// needs Xvfb, openbox and xdotool.
//
//   ShellTimings [--starts N] [--presses N] [--idle-seconds S]
#include "DirectAreaViews.h"
#include "PrivateXApplication.h"
#include "IdleWakeups.h"
#include "TarrowApp/AppDelegate.h"
#include "TarrowApp/TarrowApp.h"
#include "Wiring/LinuxTarrowPlatform.h"
#include "TimingSamples.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

TarrowHostConfiguration host(TarrowPlatform&)
{
    TarrowConfiguration configuration;
    configuration.setHome([] {
        auto label = std::make_unique<QLabel>("Shell timings");
        label->setMinimumSize(420, 120);
        return label;
    });
    TarrowHostConfiguration host = TarrowHostConfiguration::singleModule(configuration);
    host.showsMenuBarExtra = false;
    return host;
}

} // namespace

int main(int argc, char** argv)
{
    int starts = 15;
    int presses = 40;
    // Longer than the 30 s after which an idle pooled thread of Qt would end.
    int idleSeconds = 40;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--starts") == 0) {
            starts = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--presses") == 0) {
            presses = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--idle-seconds") == 0) {
            idleSeconds = std::atoi(argv[i + 1]);
        }
    }

    PrivateXApplication session(argc, argv);
    QTemporaryDir folder;
    QElapsedTimer clock;
    clock.start();

    // Starts: the platform, the delegate and the default surface, up to the compact panel.
    std::vector<double> startTimes;
    std::unique_ptr<LinuxTarrowPlatform> platform;
    std::unique_ptr<AppDelegate> delegate;
    for (int run = 0; run < starts; ++run) {
        delegate.reset();
        platform.reset();
        runEventsFor(200);
        const qint64 startedAt = clock.nsecsElapsed();
        platform = std::make_unique<LinuxTarrowPlatform>(folder.filePath("defaults.json").toStdString());
        qint64 compactAt = -1;
        delegate = TarrowApp::launch(*platform, &host, directAreaViews());
        Subscription watch = delegate->coordinator().tarrowStateChanges().sink([&](TarrowState state) {
            if (state == TarrowState::compact && compactAt < 0) {
                compactAt = clock.nsecsElapsed();
            }
        });
        while (compactAt < 0 && clock.nsecsElapsed() - startedAt < 5'000'000'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        if (compactAt < 0) {
            std::fprintf(stderr, "the panel did not go compact\n");
            return 1;
        }
        startTimes.push_back((compactAt - startedAt) / 1e6);
    }
    runEventsFor(1000);

    // Presses: each from the moment its line is written to xdotool to the start of the move.
    QProcess xdotool;
    xdotool.start("xdotool", {"-"});
    if (!xdotool.waitForStarted()) {
        std::fprintf(stderr, "xdotool did not start\n");
        return 1;
    }
    // An expand from the compact panel starts by folding the chrome away (the state leaves
    // compact), then grows it out expanded: its start is the first change of state.
    std::vector<double> expandTimes;
    std::vector<double> expandedTimes;
    qint64 movedAt = -1;
    qint64 arrivedAt = -1;
    TarrowState from = TarrowState::compact;
    TarrowState awaited = TarrowState::expanded;
    Subscription watch = delegate->coordinator().tarrowStateChanges().sink([&](TarrowState state) {
        if (state != from && movedAt < 0) {
            movedAt = clock.nsecsElapsed();
        }
        if (state == awaited && arrivedAt < 0) {
            arrivedAt = clock.nsecsElapsed();
        }
    });
    for (int press = 0; press < presses * 2; ++press) {
        from = press % 2 == 0 ? TarrowState::compact : TarrowState::expanded;
        awaited = press % 2 == 0 ? TarrowState::expanded : TarrowState::compact;
        movedAt = -1;
        arrivedAt = -1;
        const qint64 sentAt = clock.nsecsElapsed();
        xdotool.write("key --delay 0 ctrl+alt+space\n");
        xdotool.waitForBytesWritten();
        while (arrivedAt < 0 && clock.nsecsElapsed() - sentAt < 2'000'000'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        if (movedAt >= 0 && arrivedAt >= 0 && awaited == TarrowState::expanded) {
            expandTimes.push_back((movedAt - sentAt) / 1e6);
            expandedTimes.push_back((arrivedAt - sentAt) / 1e6);
        }
        // The transition settles before the next press.
        runEventsFor(700);
    }
    xdotool.closeWriteChannel();
    xdotool.waitForFinished();
    watch.cancel();

    runEventsFor(1500);
    const IdleWakeups idle = measureIdleWakeups(std::chrono::seconds(idleSeconds));

    std::printf("start to first compact placement over %zu starts: median %.1f ms, first %.1f ms, slowest %.1f ms\n",
                startTimes.size(), percentile(startTimes, 0.5), startTimes.front(), percentile(startTimes, 1.0));
    std::printf("xdotool key to start of expand over %zu of %d presses: median %.2f ms, 95th percentile %.2f ms; "
                "to the expanded state (after the fold) median %.2f ms\n",
                expandTimes.size(), presses, percentile(expandTimes, 0.5), percentile(expandTimes, 0.95),
                percentile(expandedTimes, 0.5));
    std::printf("idle compact shell over %d s: %.3f ms CPU (%.3f ms per minute), %ld wake-ups (by thread: %s)\n",
                idleSeconds, idle.cpuSeconds * 1e3, idle.cpuMillisecondsPerMinute(), idle.wakeUps,
                idle.byThread().c_str());
    delegate.reset();
    platform.reset();
    return 0;
}
