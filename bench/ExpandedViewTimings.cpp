// How long the expanded router takes to build the expanded panel (goal under 5 ms), how often an
// expanded panel left alone repaints (goal: never), what the pointer entering the padlock
// repaints (goal: its square only), and what a change of view mode (home to settings and back,
// animated on a real frame clock) costs (goal: 60 frames per second under 30 % of one core). A
// whole-process timing on the offscreen platform, with the placeholder home the shell shows when
// a host registers none.
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/Views/Layout/TarrowExpandedView.h"
#include "TarrowKit/App/Views/ModuleRouterExpandedView.h"
#include "TarrowKit/App/Views/Shared/HeaderIcon.h"
#include "TarrowKit/App/Views/TarrowTopBar.h"
#include "TimingSamples.h"
#include "fake/InMemoryUserDefaults.h"
#include "linux/BootTimeClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QEventLoop>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Everything the widgets of a window repaint, in the window's coordinates, and the frames the
// window draws (one update request each).
class RepaintRecorder final : public QObject {
public:
    QRegion region;
    int paints = 0;
    std::vector<double> frameTimes;
    std::vector<double> frameCpu;
    QElapsedTimer clock;

    void reset()
    {
        region = QRegion();
        paints = 0;
        frameTimes.clear();
        frameCpu.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) {
            return QObject::eventFilter(watched, event);
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint) {
            ++paints;
            region += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(widget->window(), QPoint()));
        } else if (event->type() == QEvent::UpdateRequest && widget->isWindow()) {
            frameTimes.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            frameCpu.push_back(cpuMilliseconds());
        }
        return QObject::eventFilter(watched, event);
    }

public:
    static double cpuMilliseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }
};

// Runs the event loop for a while, asleep whenever nothing is due, so that the process's CPU
// time is what the panel spends.
void sleepInEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

QString describe(const QRect& rect)
{
    return QStringLiteral("%1x%2 at (%3,%4)").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The offscreen platform warns on every shown window that it cannot pass size hints on.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);
    InMemoryUserDefaults defaults;
    TarrowPreferenceStorage::install(defaults);
    ModuleHost host{TarrowConfiguration()};
    AppState state;

    constexpr int builds = 200;
    std::vector<double> times;
    for (int i = 0; i < builds; ++i) {
        QElapsedTimer timer;
        timer.start();
        {
            ModuleRouterExpandedView router(host, state, {});
            router.resize(router.sizeHint());
            router.show();
            QApplication::processEvents();
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        QApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "expanded view built and shown over %d builds: median %.2f ms, 95th percentile %.2f ms (goal under 5 ms)\n",
        builds, times[builds / 2], times[builds * 95 / 100]);

    ModuleRouterExpandedView router(host, state, {});
    router.resize(router.sizeHint());
    router.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    PaintCounter counter;
    application.installEventFilter(&counter);
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    std::printf("idle expanded panel over 3 s: %d paints (goal 0)\n", counter.paints);
    application.removeEventFilter(&counter);

    // The pointer entering and leaving the padlock, as the button sees it.
    RepaintRecorder recorder;
    recorder.clock.start();
    application.installEventFilter(&recorder);
    HeaderIcon* padlock = router.expandedView()->topBar()->padlock();
    const QRect square(padlock->mapTo(padlock->window(), QPoint()), padlock->size());
    QRegion hoverRegion;
    int hoverPaints = 0;
    constexpr int hovers = 50;
    for (int i = 0; i < hovers; ++i) {
        recorder.reset();
        const QPointF centre(square.width() / 2.0, square.height() / 2.0);
        QEnterEvent enter(centre, centre, padlock->mapToGlobal(centre));
        QApplication::sendEvent(padlock, &enter);
        runEventsFor(20);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(padlock, &leave);
        runEventsFor(20);
        hoverRegion += recorder.region;
        hoverPaints += recorder.paints;
    }
    std::printf(
        "padlock hovered and left %d times: %d paints, repainted %s, the square is %s (goal: the square only)\n",
        hovers, hoverPaints, qPrintable(describe(hoverRegion.boundingRect())), qPrintable(describe(square)));

    // Home to settings and back on a real frame clock, with the chrome's own spring.
    BootTimeClock realClock;
    TarrowFrameClock frameClock(realClock);
    ModuleRouterExpandedView animated(host, state, {}, &frameClock, &realClock);
    animated.resize(animated.sizeHint());
    animated.show();
    runEventsFor(500);
    constexpr int changes = 20;
    std::vector<double> rates;
    std::vector<double> loads;
    std::vector<double> durations;
    std::vector<double> longestGaps;
    for (int i = 0; i < changes; ++i) {
        recorder.reset();
        const double startTime = static_cast<double>(recorder.clock.nsecsElapsed()) / 1e6;
        const double startCpu = RepaintRecorder::cpuMilliseconds();
        if (state.viewMode() == TarrowViewMode::home) {
            state.showSettings();
        } else {
            state.showHome();
        }
        sleepInEventLoopFor(1000);
        if (recorder.frameTimes.size() < 2) {
            std::fprintf(stderr, "the view mode changed without frames\n");
            return 1;
        }
        const double span = recorder.frameTimes.back() - startTime;
        double longestGap = recorder.frameTimes.front() - startTime;
        for (std::size_t frame = 1; frame < recorder.frameTimes.size(); ++frame) {
            longestGap = std::max(longestGap, recorder.frameTimes[frame] - recorder.frameTimes[frame - 1]);
        }
        rates.push_back(static_cast<double>(recorder.frameTimes.size() - 1) * 1000
                        / (recorder.frameTimes.back() - recorder.frameTimes.front()));
        loads.push_back(100 * (recorder.frameCpu.back() - startCpu) / span);
        durations.push_back(span);
        longestGaps.push_back(longestGap);
    }
    application.removeEventFilter(&recorder);
    std::printf(
        "view mode change over %d changes: median %.1f frames per second (slowest %.1f), median %.1f%% of one core "
        "(highest %.1f%%) over a median %.0f ms of motion, longest gap between frames %.1f ms (goal 60 fps under "
        "30%%)\n",
        changes, percentile(rates, 0.5), percentile(rates, 0), percentile(loads, 0.5), percentile(loads, 1),
        percentile(durations, 0.5), percentile(longestGaps, 1));
    return 0;
}
