// The provider carousel of the setup window: the process's CPU while a drag moves its cards
// at 60 pointer moves a second, as a share of one core, and what it paints once left alone
// (nothing, with the frame clock stopped). A whole-process timing on the offscreen platform.

#include "TarrowAnimation/TarrowFrameClock.h"
#include "Views/Onboarding/Carousel/AIProviderCarousel.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselStage.h"
#include "linux/BootTimeClock.h"
#include "linux/IdleThreadPool.h"

#include "TimingSamples.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

void sendMouse(QWidget& stage, QEvent::Type type, double x, std::uint64_t timestamp)
{
    const QPointF position(x, 56);
    QMouseEvent event(type, position, stage.mapToGlobal(position), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(&stage, &event);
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
    AIProviderCarousel carousel(frameClock, AIConnectionOption::chatGPT);
    carousel.resize(390, 142);
    carousel.show();
    sleepInEventLoopFor(0.5);
    AIProviderCarouselStage& stage = *carousel.stage();

    // The pointer swings 120 points either way around the stage's centre, one move every
    // 1/60 s, without letting go.
    constexpr double seconds = 4;
    double dragging = 1e9;
    double paintsPerSecond = 0;
    for (int run = 0; run < 3; ++run) {
        std::uint64_t timestamp = 1000;
        int move = 0;
        sendMouse(stage, QEvent::MouseButtonPress, 195, timestamp);
        QTimer moves;
        moves.setTimerType(Qt::PreciseTimer);
        QObject::connect(&moves, &QTimer::timeout, [&] {
            ++move;
            timestamp += 16;
            sendMouse(stage, QEvent::MouseMove, 195 + 120 * std::sin(move / 30.0), timestamp);
        });
        moves.start(1000 / 60);
        const int before = stage.paintCount();
        dragging = std::min(dragging, sleepInEventLoopFor(seconds));
        paintsPerSecond = std::max(paintsPerSecond, (stage.paintCount() - before) / seconds);
        moves.stop();
        sendMouse(stage, QEvent::MouseButtonRelease, 195, timestamp + 500);
        sleepInEventLoopFor(1);
    }
    std::printf(
        "Carousel: %.2f %% of a core while dragged at 60 moves a second (goal under 30 %%), %.1f paints a second\n",
        dragging / seconds * 100, paintsPerSecond);

    // A step springs the cards; then nothing moves.
    sendMouse(stage, QEvent::MouseButtonPress, 195, 100000);
    sendMouse(stage, QEvent::MouseMove, 135, 100016);
    sendMouse(stage, QEvent::MouseButtonRelease, 135, 100032);
    const double spring = sleepInEventLoopFor(1);
    const int paints = stage.paintCount();
    const double idle = sleepInEventLoopFor(seconds);
    std::printf("Carousel after a step: %.2f %% of a core for the spring's second; idle: %.3f %% of a core, %d paints, "
                "frame clock %s\n",
                spring * 100, idle / seconds * 100, stage.paintCount() - paints,
                frameClock.isTicking() ? "ticking" : "stopped");
    return 0;
}
