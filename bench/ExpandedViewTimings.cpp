// How long the expanded router takes to build the expanded panel (goal under 5 ms), and how
// often an expanded panel left alone repaints (goal: never). A whole-process timing on the
// offscreen platform, with the placeholder home the shell shows when a host registers none.
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/Views/ModuleRouterExpandedView.h"
#include "fake/InMemoryUserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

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
    std::printf("expanded view built and shown over %d builds: median %.2f ms, 95th percentile %.2f ms (goal under 5 ms)\n",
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
    return 0;
}
