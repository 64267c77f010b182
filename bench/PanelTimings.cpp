// Whole-process timings of the panel on a private X server with a window manager and the
// production window and view: what an idle compact panel costs (CPU time, wake-ups and
// repaints while nothing changes), and what one expand transition costs (CPU time, frames
// painted per second and the longest gap between two frames). Run by scripts/bench.sh;
// needs Xvfb and openbox.
//
//   PanelTimings [--idle-seconds S]
#include "PanelDemo.h"
#include "XvfbServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Usage {
    double cpuSeconds;
    long wakeUps;
};

Usage usage()
{
    rusage now{};
    getrusage(RUSAGE_SELF, &now);
    const auto seconds = [](const timeval& value) { return static_cast<double>(value.tv_sec) + value.tv_usec / 1e6; };
    return Usage{seconds(now.ru_utime) + seconds(now.ru_stime), now.ru_nvcsw};
}

// Notes when the surface view paints.
class PaintClock final : public QObject {
public:
    explicit PaintClock(QElapsedTimer& timer) : timer_(timer) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            paints.push_back(timer_.nsecsElapsed() / 1e6);
        }
        return false;
    }
    std::vector<double> paints;

private:
    QElapsedTimer& timer_;
};

QWidget* surfaceView()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == "opentarrow.surface") {
            return widget;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    int idleSeconds = 10;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--idle-seconds") == 0) {
            idleSeconds = std::atoi(argv[i + 1]);
        }
    }

    XvfbServer server(XvfbServer::Options{.screen = "1920x1080x24", .windowManager = true});
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    QApplication application(argc, argv);

    PanelDemo demo(PanelDemo::Options{});
    demo.show(TarrowState::compact);
    QWidget* view = surfaceView();
    if (!view) {
        std::fprintf(stderr, "the panel did not appear\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    PaintClock paints(timer);
    view->installEventFilter(&paints);

    const Usage idleStart = usage();
    PanelDemo::wait(idleSeconds * 1000);
    const Usage idleEnd = usage();
    const std::size_t idlePaints = paints.paints.size();

    paints.paints.clear();
    const Usage expandStart = usage();
    const double expandStartMs = timer.nsecsElapsed() / 1e6;
    demo.tarrow().expand(std::nullopt);
    PanelDemo::wait(1000);
    const Usage expandEnd = usage();

    // Frames while the chrome moves: from the request to the last paint of the transition.
    std::vector<double> frames;
    for (const double paint : paints.paints) {
        frames.push_back(paint - expandStartMs);
    }
    const double moving = frames.empty() ? 0 : frames.back() - frames.front();
    double longestGap = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        longestGap = std::max(longestGap, frames[i] - frames[i - 1]);
    }

    std::printf("idle compact panel over %d s: %.3f ms CPU (%.3f ms per minute), %ld wake-ups, %zu repaints\n",
                idleSeconds, (idleEnd.cpuSeconds - idleStart.cpuSeconds) * 1e3,
                (idleEnd.cpuSeconds - idleStart.cpuSeconds) * 1e3 * 60 / idleSeconds, idleEnd.wakeUps - idleStart.wakeUps,
                idlePaints);
    std::printf("one expand transition: %.1f ms CPU in the 1 s after the request (%.1f%% of one core), %zu frames over "
                "%.0f ms of movement (%.1f frames per second), longest gap between frames %.1f ms\n",
                (expandEnd.cpuSeconds - expandStart.cpuSeconds) * 1e3,
                (expandEnd.cpuSeconds - expandStart.cpuSeconds) * 100, frames.size(), moving,
                moving > 0 ? (frames.size() - 1) * 1000.0 / moving : 0.0, longestGap);
    return 0;
}
