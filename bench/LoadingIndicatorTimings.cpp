// The thinking indicator's cost as a whole-process timing on the offscreen platform: the share
// of a core it takes while it animates in a compact-slot-sized window, and the wake-ups of the
// process while it is hidden and while motion is reduced (there should be none). With --panel,
// the same indicator in the compact pill of the real panel window on a private X server with
// openbox (and picom with --compositor): the share of a core, the wake-ups of every thread and
// the frames painted while it animates, as a person's desktop pays for them.
//
//   LoadingIndicatorTimings [--panel [--compositor]] [--seconds S]

#include "DesignSystem/Loading/ThinkingIndicator.h"
#include "IdleWakeups.h"
#include "OrvaneCompactPill.h"
#include "PanelDemo.h"
#include "PrivateXApplication.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "linux/BootTimeClock.h"
#include "linux/IdleThreadPool.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class PaintCounter final : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// The measurement's settle time before its interval, during which paints are counted too.
constexpr double settleSeconds = 0.2;

void report(const char* what, const IdleWakeups& measured, long paints)
{
    std::printf("%-34s %6.2f %% of a core  %6.1f wake-ups/s  %5.1f paints/s  (%s)\n", what,
                measured.cpuSeconds / measured.seconds * 100, measured.wakeUpsPerMinute() / 60,
                paints / (measured.seconds + settleSeconds), measured.byThread().c_str());
}

int runInPanel(int argc, char** argv, bool compositor, int seconds)
{
    PrivateXApplication session(argc, argv, compositor);
    OrvaneCompactPill pill;
    PanelDemo demo(pill.options());
    demo.show(TarrowState::compact);
    ThinkingIndicator* indicator = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* candidate = dynamic_cast<ThinkingIndicator*>(widget); candidate && candidate->isVisible()) {
            indicator = candidate;
        }
    }
    if (!indicator) {
        std::fprintf(stderr, "the compact pill shows no indicator\n");
        return 1;
    }
    PaintCounter counter;
    indicator->installEventFilter(&counter);
    std::printf("LoadingIndicatorTimings in the compact panel on X, openbox%s (goal: at most 60 wake-ups/s, "
                "at most 60 frames/s)\n",
                compositor ? " and picom" : "");
    IdleWakeups animating = measureIdleWakeups(std::chrono::seconds(seconds));
    report("animating in the compact pill", animating, counter.paints);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bool panel = false;
    bool compositor = false;
    int seconds = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--panel") == 0) {
            panel = true;
        } else if (std::strcmp(argv[i], "--compositor") == 0) {
            compositor = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        }
    }
    if (panel) {
        return runInPanel(argc, argv, compositor, seconds);
    }

    keepIdlePoolThreads();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    BootTimeClock clock;
    TarrowFrameClock frameClock(clock);

    QWidget slot;
    slot.setAutoFillBackground(true);
    QPalette palette = slot.palette();
    palette.setColor(QPalette::Window, Qt::black);
    slot.setPalette(palette);
    slot.resize(200, 32);
    auto* indicator = new ThinkingIndicator("Summarizing", frameClock, &Date::now, &slot);
    indicator->move(170, 6);
    PaintCounter counter;
    indicator->installEventFilter(&counter);
    slot.show();

    using std::chrono::milliseconds;
    std::printf(
        "LoadingIndicatorTimings (goal: under 3 %% of a core; no wake-ups while hidden or with reduced motion)\n");
    counter.paints = 0;
    IdleWakeups animating = measureIdleWakeups(milliseconds(5000));
    report("animating", animating, counter.paints);

    slot.hide();
    counter.paints = 0;
    IdleWakeups hidden = measureIdleWakeups(milliseconds(3000));
    report("hidden", hidden, counter.paints);

    slot.show();
    TarrowMotionPreference::shared().setReduceMotion(true);
    counter.paints = 0;
    IdleWakeups reduced = measureIdleWakeups(milliseconds(3000));
    report("shown with reduced motion", reduced, counter.paints);
    return 0;
}
