// The thinking indicator's cost as a whole-process timing on the offscreen platform: the share
// of a core it takes while it animates in a compact-slot-sized window, and the wake-ups of the
// process while it is hidden and while motion is reduced (there should be none).

#include "DesignSystem/Loading/ThinkingIndicator.h"
#include "IdleWakeups.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "linux/BootTimeClock.h"
#include "linux/IdleThreadPool.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

#include <chrono>
#include <cstdio>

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
    std::printf("%-34s %6.2f %% of a core  %7.0f wake-ups/min  %5.1f paints/s  (%s)\n", what,
                measured.cpuSeconds / measured.seconds * 100, measured.wakeUpsPerMinute(), paints / (measured.seconds + settleSeconds),
                measured.byThread().c_str());
}

} // namespace

int main(int argc, char** argv)
{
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
    std::printf("LoadingIndicatorTimings (goal: under 3 %% of a core; no wake-ups while hidden or with reduced motion)\n");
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
