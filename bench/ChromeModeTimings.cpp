// Whole-process timings of the chrome as the shell shows it: the module routers' expanded view in
// the production panel window on a private X server with openbox. What one change between the
// compact and the expanded panel costs, each way, and what one change of the view mode (home to
// settings and back) costs inside the expanded panel: frames per second while it moves, CPU time
// over the motion as a share of one core, and the longest gap between two frames. Goal: 60 frames
// per second under 30 % of one core. Run by scripts/bench.sh; needs Xvfb and openbox.
//
//   ChromeModeTimings [--changes N]
#include "TarrowApp/AppDelegate.h"
#include "PrivateXApplication.h"
#include "TarrowApp/TarrowApp.h"
#include "TarrowKit/App/AppState.h"
#include "Wiring/LinuxTarrowPlatform.h"
#include "TimingSamples.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The frames the panel's window draws (one update request each), with the CPU time spent by then.
class FrameRecorder final : public QObject {
public:
    explicit FrameRecorder(const QElapsedTimer& clock) : clock_(clock) {}

    std::vector<double> times;
    std::vector<double> cpu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow() && watched->objectName() == "opentarrow.panel") {
            times.push_back(static_cast<double>(clock_.nsecsElapsed()) / 1e6);
            cpu.push_back(processCpuSeconds() * 1e3);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& clock_;
};

struct Change {
    std::vector<double> rates;
    std::vector<double> loads;
    std::vector<double> motions;
    std::vector<double> gaps;

    // Makes the change, then watches the frames of the next 1.5 s.
    bool measure(const std::function<void()>& change, FrameRecorder& frames, const QElapsedTimer& clock)
    {
        frames.times.clear();
        frames.cpu.clear();
        const double start = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const double startCpu = processCpuSeconds() * 1e3;
        change();
        sleepInEventLoopFor(1.5);
        if (frames.times.size() < 2) {
            return false;
        }
        const double motion = frames.times.back() - start;
        double gap = frames.times.front() - start;
        for (std::size_t i = 1; i < frames.times.size(); ++i) {
            gap = std::max(gap, frames.times[i] - frames.times[i - 1]);
        }
        rates.push_back(static_cast<double>(frames.times.size() - 1) * 1000
                        / (frames.times.back() - frames.times.front()));
        loads.push_back(100 * (frames.cpu.back() - startCpu) / motion);
        motions.push_back(motion);
        gaps.push_back(gap);
        return true;
    }

    void print(const char* name) const
    {
        std::printf("%s over %zu changes: median %.1f frames per second (slowest %.1f), median %.1f%% of one core "
                    "(highest %.1f%%) over a median %.0f ms of motion, longest gap between frames %.1f ms "
                    "(goal 60 fps under 30%%)\n",
                    name, rates.size(), percentile(rates, 0.5), percentile(rates, 0), percentile(loads, 0.5),
                    percentile(loads, 1), percentile(motions, 0.5), percentile(gaps, 1));
    }
};

} // namespace

int main(int argc, char** argv)
{
    int changes = 10;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--changes") == 0) {
            changes = std::atoi(argv[i + 1]);
        }
    }

    PrivateXApplication session(argc, argv);
    QApplication& application = session.application();
    QTemporaryDir folder;
    QElapsedTimer clock;
    clock.start();

    auto platform = std::make_unique<LinuxTarrowPlatform>(folder.filePath("defaults.json").toStdString());
    std::unique_ptr<AppDelegate> delegate = TarrowApp::launch(*platform, [](TarrowPlatform&) {
        TarrowConfiguration configuration;
        configuration.setHome([] {
            auto label = std::make_unique<QLabel>("Chrome mode timings");
            label->setMinimumSize(420, 120);
            return label;
        });
        TarrowHostConfiguration host = TarrowHostConfiguration::singleModule(configuration);
        host.showsMenuBarExtra = false;
        return host;
    });
    AppCoordinator& coordinator = delegate->coordinator();
    // Nothing collapses the panel but the timing itself.
    coordinator.setKeepTarrowOpen(true);
    sleepInEventLoopFor(1.5);
    if (coordinator.tarrowState() != TarrowState::compact) {
        std::fprintf(stderr, "the panel did not go compact\n");
        return 1;
    }

    FrameRecorder frames(clock);
    application.installEventFilter(&frames);
    Change expanding;
    Change compacting;
    Change viewMode;
    for (int i = 0; i < changes; ++i) {
        const bool moved =
            expanding.measure([&] { coordinator.showTarrow(TarrowExpansionBehavior::userInitiated()); }, frames, clock)
            && viewMode.measure([&] { coordinator.appState().showSettings(); }, frames, clock)
            && viewMode.measure([&] { coordinator.appState().showHome(); }, frames, clock)
            && compacting.measure([&] { coordinator.compactTarrow(); }, frames, clock);
        if (!moved) {
            std::fprintf(stderr, "a change drew no frames\n");
            return 1;
        }
    }
    application.removeEventFilter(&frames);
    expanding.print("compact to expanded");
    compacting.print("expanded to compact");
    viewMode.print("home to settings and back");
    delegate.reset();
    platform.reset();
    return 0;
}
