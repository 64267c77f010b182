// Whole-process timings of the panel on a private X server with a window manager and the
// production window and view: what an opening costs (CPU time, frames, the longest gap
// between two frames, and the pixels repainted per frame while the window fades in), what
// an idle compact panel costs (CPU time, wake-ups and repaints while nothing changes), and
// what one expand transition costs (CPU time, frames painted per second and the longest gap
// between two frames). Run by scripts/bench.sh; needs Xvfb and openbox.
//
//   PanelTimings [--idle-seconds S]
#include "IdleWakeups.h"
#include "PrivateXApplication.h"
#include "PanelDemo.h"
#include "TarrowSurface/TarrowPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEvent>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Usage {
    double cpuSeconds;
};

Usage usage()
{
    rusage now{};
    getrusage(RUSAGE_SELF, &now);
    const auto seconds = [](const timeval& value) { return static_cast<double>(value.tv_sec) + value.tv_usec / 1e6; };
    return Usage{seconds(now.ru_utime) + seconds(now.ru_stime)};
}

// Notes when the surface view paints, and how many pixels each paint covers.
class PaintClock final : public QObject {
public:
    explicit PaintClock(QElapsedTimer& timer) : timer_(timer) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            paints.push_back(timer_.nsecsElapsed() / 1e6);
            long area = 0;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region()) {
                area += static_cast<long>(rect.width()) * rect.height();
            }
            areas.push_back(area);
            fading.push_back(panel && panel->contentOpacity() < 1);
        }
        return false;
    }
    void clear()
    {
        paints.clear();
        areas.clear();
        fading.clear();
    }
    // The window whose fade is watched.
    TarrowPanel* panel = nullptr;
    std::vector<double> paints;
    std::vector<long> areas;
    // Whether the window was fading in while the paint ran.
    std::vector<bool> fading;

private:
    QElapsedTimer& timer_;
};

// Frames while the chrome moves: from the request to the last paint of the transition.
struct Series {
    std::size_t frames = 0;
    double moving = 0;
    double longestGap = 0;
    double firstFrame = 0;
};

Series seriesOf(const std::vector<double>& paints, double startMs)
{
    Series series;
    series.frames = paints.size();
    if (paints.empty()) {
        return series;
    }
    series.moving = paints.back() - paints.front();
    series.firstFrame = paints.front() - startMs;
    for (std::size_t i = 1; i < paints.size(); ++i) {
        series.longestGap = std::max(series.longestGap, paints[i] - paints[i - 1]);
    }
    return series;
}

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
    // Longer than the 30 s after which an idle pooled thread of Qt would end.
    int idleSeconds = 40;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--idle-seconds") == 0) {
            idleSeconds = std::atoi(argv[i + 1]);
        }
    }

    PrivateXApplication session(argc, argv);

    PanelDemo demo(PanelDemo::Options{});
    QElapsedTimer timer;
    timer.start();
    PaintClock paints(timer);

    // An opening: the window is built, fades in over 0.15 s and the chrome grows out of the
    // strip. The view exists from the request's first step on.
    const Usage openStart = usage();
    const double openStartMs = timer.nsecsElapsed() / 1e6;
    demo.tarrow().compact(std::nullopt);
    QWidget* view = nullptr;
    for (int attempt = 0; attempt < 100 && !view; ++attempt) {
        QCoreApplication::processEvents();
        view = surfaceView();
    }
    if (!view) {
        std::fprintf(stderr, "the panel did not appear\n");
        return 1;
    }
    paints.panel = qobject_cast<TarrowPanel*>(view->window());
    view->installEventFilter(&paints);
    PanelDemo::wait(1000);
    const Usage openEnd = usage();
    const Series opening = seriesOf(paints.paints, openStartMs);
    long fadePaints = 0;
    long fadePixels = 0;
    long fadeLargest = 0;
    for (std::size_t i = 0; i < paints.paints.size(); ++i) {
        if (paints.fading[i]) {
            ++fadePaints;
            fadePixels += paints.areas[i];
            fadeLargest = std::max(fadeLargest, paints.areas[i]);
        }
    }
    PanelDemo::wait(500);
    paints.clear();

    const IdleWakeups idle = measureIdleWakeups(std::chrono::seconds(idleSeconds));
    const std::size_t idlePaints = paints.paints.size();

    paints.clear();
    const Usage expandStart = usage();
    const double expandStartMs = timer.nsecsElapsed() / 1e6;
    demo.tarrow().expand(std::nullopt);
    PanelDemo::wait(1000);
    const Usage expandEnd = usage();

    const Series expanding = seriesOf(paints.paints, expandStartMs);

    // A hide: the chrome collapses, then the window fades out.
    paints.clear();
    demo.tarrow().hide();
    PanelDemo::wait(1000);
    long fadeOutPaints = 0;
    long fadeOutPixels = 0;
    long fadeOutLargest = 0;
    for (std::size_t i = 0; i < paints.paints.size(); ++i) {
        if (paints.fading[i]) {
            ++fadeOutPaints;
            fadeOutPixels += paints.areas[i];
            fadeOutLargest = std::max(fadeOutLargest, paints.areas[i]);
        }
    }

    std::printf("one opening (hidden to compact): %.1f ms CPU in the 1 s after the request, first frame after %.1f ms, "
                "%zu frames over %.0f ms of movement, longest gap between frames %.1f ms; while the window fades in "
                "%ld paints of %.0f px on "
                "average (largest %ld px)\n",
                (openEnd.cpuSeconds - openStart.cpuSeconds) * 1e3, opening.firstFrame, opening.frames, opening.moving,
                opening.longestGap, fadePaints, fadePaints > 0 ? static_cast<double>(fadePixels) / fadePaints : 0.0,
                fadeLargest);
    std::printf("idle compact panel over %d s: %.3f ms CPU (%.3f ms per minute), %ld wake-ups (by thread: %s), %zu "
                "repaints\n",
                idleSeconds, idle.cpuSeconds * 1e3, idle.cpuMillisecondsPerMinute(), idle.wakeUps,
                idle.byThread().c_str(), idlePaints);
    std::printf("idle wake-ups per minute: %.1f\n", idle.wakeUpsPerMinute());
    std::printf("one expand transition: %.1f ms CPU in the 1 s after the request (%.1f%% of one core), %zu frames over "
                "%.0f ms of movement (%.1f frames per second), longest gap between frames %.1f ms\n",
                (expandEnd.cpuSeconds - expandStart.cpuSeconds) * 1e3,
                (expandEnd.cpuSeconds - expandStart.cpuSeconds) * 100, expanding.frames, expanding.moving,
                expanding.moving > 0 ? (expanding.frames - 1) * 1000.0 / expanding.moving : 0.0, expanding.longestGap);
    std::printf("one hide: while the window fades out %ld paints of %.0f px on average (largest %ld px)\n",
                fadeOutPaints, fadeOutPaints > 0 ? static_cast<double>(fadeOutPixels) / fadeOutPaints : 0.0,
                fadeOutLargest);
    return 0;
}
