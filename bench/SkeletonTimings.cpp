// The cost of the output skeleton's sweep: the process's CPU while one skeleton animates on
// screen for a few seconds, as a share of one core, and while it is hidden (it must then
// neither paint nor wake the frame clock). A whole-process timing on the offscreen platform.

#include "Services/BrowserOpening.h"
#include "Services/PlainTextPasteboard.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "Views/OrvaneViewContext.h"
#include "Views/Result/OrvaneOutputSkeleton.h"
#include "linux/BootTimeClock.h"
#include "linux/IdleThreadPool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <ctime>

namespace {

class NoBrowser final : public BrowserOpening {
public:
    bool open(const std::string&) override { return false; }
};

class NoPasteboard final : public PlainTextPasteboard {
public:
    bool writePlainText(const std::string&) override { return false; }
};

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the event loop for `seconds` of wall time; returns the CPU seconds it used.
double runFor(double seconds)
{
    const double start = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return processCpuSeconds() - start;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    keepIdlePoolThreads();

    BootTimeClock clock;
    TarrowFrameClock frameClock(clock);
    NoBrowser browser;
    NoPasteboard pasteboard;
    OrvaneViewContext context{clock, frameClock, [] { return Date::now(); }, pasteboard, browser, {}};
    TarrowEnvironment environment;
    QWidget window;
    environment.attachTo(&window);
    auto* layout = new QVBoxLayout(&window);
    auto* skeleton = new OrvaneOutputSkeleton(context, OrvaneAction::summarize);
    layout->addWidget(skeleton);
    window.resize(460, 268);
    window.show();
    runFor(0.5);

    constexpr double seconds = 5;
    int paints = skeleton->paintCount();
    const double animating = runFor(seconds);
    const double paintsPerSecond = (skeleton->paintCount() - paints) / seconds;
    std::printf("Skeleton: %.2f %% of a core while it sweeps (goal under 3 %%), %.1f paints a second (at most 30)\n",
                animating / seconds * 100, paintsPerSecond);

    window.hide();
    runFor(0.2);
    paints = skeleton->paintCount();
    const double hidden = runFor(seconds);
    std::printf("Skeleton hidden: %.3f %% of a core, %d paints, frame clock %s\n", hidden / seconds * 100,
                skeleton->paintCount() - paints, frameClock.isTicking() ? "ticking" : "stopped");
    const bool met = animating / seconds < 0.03 && paintsPerSecond <= 30.5 && skeleton->paintCount() == paints &&
                     !frameClock.isTicking();
    return met ? 0 : 1;
}
