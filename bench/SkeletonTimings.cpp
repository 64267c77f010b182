// The cost of the output skeleton's sweep: the process's CPU while one skeleton animates on
// screen for a few seconds, as a share of one core, and while it is hidden (it must then
// neither paint nor wake the frame clock). A whole-process timing on the offscreen platform.

#include "Ports/BrowserOpening.h"
#include "Ports/PlainTextPasteboard.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "Views/OrvaneViewContext.h"
#include "Views/Result/OrvaneOutputSkeleton.h"
#include "linux/BootTimeClock.h"
#include "linux/IdleThreadPool.h"

#include "InertPorts.h"
#include "TimingSamples.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>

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
    sleepInEventLoopFor(0.5);

    // The least of three runs: other work on the machine only ever adds to a run's figure.
    constexpr double seconds = 4;
    double animating = 1e9;
    double paintsPerSecond = 0;
    for (int run = 0; run < 3; ++run) {
        const int before = skeleton->paintCount();
        animating = std::min(animating, sleepInEventLoopFor(seconds));
        paintsPerSecond = std::max(paintsPerSecond, (skeleton->paintCount() - before) / seconds);
    }

    std::printf("Skeleton: %.2f %% of a core while it sweeps (goal under 3 %%), %.1f paints a second (at most 30)\n",
                animating / seconds * 100, paintsPerSecond);

    window.hide();
    sleepInEventLoopFor(0.2);
    const int paints = skeleton->paintCount();
    const double hidden = sleepInEventLoopFor(seconds);
    std::printf("Skeleton hidden: %.3f %% of a core, %d paints, frame clock %s\n", hidden / seconds * 100,
                skeleton->paintCount() - paints, frameClock.isTicking() ? "ticking" : "stopped");
    // What the frame clock alone costs at its full rate, for comparison.
    Subscription idleFrames = frameClock.requestFrames([](Clock::Instant) { return true; });
    const double framesOnly = sleepInEventLoopFor(seconds);
    idleFrames.cancel();
    std::printf("Frame clock alone: %.2f %% of a core\n", framesOnly / seconds * 100);

    return 0;
}
