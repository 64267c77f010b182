// Wake-ups of the whole application while a request waits for its first piece: the panel open on
// the result (the skeleton in the result area, the spinner in the action's tab) against the panel
// compact (only the pill's thinking indicator drawn), in one run on a private X server with
// openbox. Wake-ups are the voluntary and involuntary context switches of every thread of the
// process, per second, with those of Qt's pooled threads apart; the loopback provider answers
// after a long delay and sits on a single timer meanwhile. The two cases alternate, so that both
// see the same load of the machine.
//
//   WaitingWakeups [--runs N] [--seconds S]
#include "OrvaneAppHarness.h"
#include "PrivateXApplication.h"
#include "TimingSamples.h"

#include "App/AppRuntime.h"
#include "LoopbackHttpServer.h"
#include "Services/OrvaneAppModel.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/TarrowExpansionBehavior.h"

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct ContextSwitches {
    long all = 0;
    // Those of Qt's pooled threads: the raster engine hands large fills and images to them.
    long pooled = 0;
};

// Context switches of every thread of the process so far, voluntary and involuntary.
ContextSwitches contextSwitches()
{
    ContextSwitches total;
    DIR* directory = ::opendir("/proc/self/task");
    if (!directory) {
        return total;
    }
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(task + "/comm"), name);
        std::ifstream status(task + "/status");
        std::string line;
        while (std::getline(status, line)) {
            for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
                if (line.rfind(key, 0) == 0) {
                    const long switches = std::stol(line.substr(std::strlen(key)));
                    total.all += switches;
                    total.pooled += name == "Thread (pooled)" ? switches : 0;
                }
            }
        }
    }
    ::closedir(directory);
    return total;
}

struct Waiting {
    double wakeUpsPerSecond = 0;
    double pooledWakeUpsPerSecond = 0;
    double cpuMillisecondsPerSecond = 0;
};

// One request that waits `seconds` (and a little more) for its answer; measured once the panel has
// settled, open on the result or compact.
Waiting waitForAnswer(OrvaneAppHarness& app, bool panelOpen, int run, double seconds)
{
    const auto settle = std::chrono::milliseconds(1000);
    const auto measured = std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream({"A short answer."}, std::chrono::milliseconds(0),
                                                                  settle + measured + std::chrono::milliseconds(500)));
    app.runtime().handleDoubleCopy(
        DoubleCopyEvent{.payload = CopiedPasteboardPayload{CopiedPasteboardPayload::Text{
                            "Run " + std::to_string(run) + ": a paragraph copied twice, whose summary is awaited."}},
                        .sourceApplication = std::nullopt});
    runEventsFor(200);
    if (panelOpen) {
        app.coordinator().showHome(TarrowExpansionBehavior::userInitiated());
        app.waitForState(TarrowState::expanded);
    }
    runEventsFor(static_cast<int>(settle.count()));
    const ContextSwitches switchesBefore = contextSwitches();
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(measured, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const ContextSwitches switchesAfter = contextSwitches();
    const Waiting waiting{(switchesAfter.all - switchesBefore.all) / elapsed,
                          (switchesAfter.pooled - switchesBefore.pooled) / elapsed,
                          (processCpuSeconds() - cpuBefore) * 1e3 / elapsed};
    // The answer arrives; back to compact, settled, before the next request.
    QElapsedTimer timeout;
    timeout.start();
    while (!std::holds_alternative<OrvaneTriggerPhase::Result>(app.runtime().model().triggerPhase().value)
           && timeout.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    app.coordinator().compactTarrow();
    app.waitForState(TarrowState::compact);
    runEventsFor(500);
    return waiting;
}

} // namespace

int main(int argc, char** argv)
{
    PrivateXApplication session(argc, argv);
    int runs = 5;
    double seconds = 3;
    for (int index = 1; index + 1 < argc; index += 2) {
        if (std::strcmp(argv[index], "--runs") == 0) {
            runs = std::stoi(argv[index + 1]);
        } else if (std::strcmp(argv[index], "--seconds") == 0) {
            seconds = std::stod(argv[index + 1]);
        }
    }

    OrvaneAppHarness app({.apiKeys = {{"openRouter", "sk-or-bench"}}});
    std::vector<double> openWakeUps, compactWakeUps, openPooled, compactPooled, openCpu, compactCpu;
    for (int run = 0; run < runs; ++run) {
        for (const bool panelOpen : {true, false}) {
            const Waiting waiting = waitForAnswer(app, panelOpen, run, seconds);
            (panelOpen ? openWakeUps : compactWakeUps).push_back(waiting.wakeUpsPerSecond);
            (panelOpen ? openPooled : compactPooled).push_back(waiting.pooledWakeUpsPerSecond);
            (panelOpen ? openCpu : compactCpu).push_back(waiting.cpuMillisecondsPerSecond);
        }
    }
    const auto report = [&](const char* name, const std::vector<double>& wakeUps, const std::vector<double>& pooled,
                            const std::vector<double>& cpu) {
        std::printf("waiting, panel %s: wake-ups per second median %.0f (%.0f–%.0f), of them Qt's pooled threads "
                    "%.0f, CPU %.1f ms per second, over %zu requests of %.1f s\n",
                    name, percentile(wakeUps, 0.5), percentile(wakeUps, 0), percentile(wakeUps, 1),
                    percentile(pooled, 0.5), percentile(cpu, 0.5), wakeUps.size(), seconds);
    };
    report("open on the result", openWakeUps, openPooled, openCpu);
    report("compact", compactWakeUps, compactPooled, compactCpu);
    return 0;
}
