// Wake-ups of the whole application while a request waits for its first piece: the panel open on
// the result (the skeleton in the result area, the spinner in the action's tab) against the panel
// compact (only the pill's thinking indicator drawn), in one run on a private X server with
// openbox. Wake-ups are the voluntary and involuntary context switches of every thread of the
// process, per second; the loopback provider answers after a long delay and sits on a single
// timer meanwhile. The two cases alternate, so that both see the same load of the machine.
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

// Context switches of every thread of the process so far, voluntary and involuntary.
long contextSwitches()
{
    long total = 0;
    DIR* directory = ::opendir("/proc/self/task");
    if (!directory) {
        return 0;
    }
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
                if (line.rfind(key, 0) == 0) {
                    total += std::stol(line.substr(std::strlen(key)));
                }
            }
        }
    }
    ::closedir(directory);
    return total;
}

struct Waiting {
    double wakeUpsPerSecond = 0;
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
    app.runtime().handleDoubleCopy(DoubleCopyEvent{
        .payload = CopiedPasteboardPayload{CopiedPasteboardPayload::Text{
            "Run " + std::to_string(run) + ": a paragraph copied twice, whose summary is awaited."}},
        .sourceApplication = std::nullopt});
    runEventsFor(200);
    if (panelOpen) {
        app.coordinator().showHome(TarrowExpansionBehavior::userInitiated());
        app.waitForState(TarrowState::expanded);
    }
    runEventsFor(static_cast<int>(settle.count()));
    const long switchesBefore = contextSwitches();
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(measured, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Waiting waiting{(contextSwitches() - switchesBefore) / elapsed, (processCpuSeconds() - cpuBefore) * 1e3 / elapsed};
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
    std::vector<double> openWakeUps, compactWakeUps, openCpu, compactCpu;
    for (int run = 0; run < runs; ++run) {
        for (const bool panelOpen : {true, false}) {
            const Waiting waiting = waitForAnswer(app, panelOpen, run, seconds);
            (panelOpen ? openWakeUps : compactWakeUps).push_back(waiting.wakeUpsPerSecond);
            (panelOpen ? openCpu : compactCpu).push_back(waiting.cpuMillisecondsPerSecond);
        }
    }
    const auto report = [&](const char* name, const std::vector<double>& wakeUps, const std::vector<double>& cpu) {
        std::printf("waiting, panel %s: wake-ups per second median %.0f (%.0f–%.0f), CPU %.1f ms per second, "
                    "over %zu requests of %.1f s\n",
                    name, percentile(wakeUps, 0.5), percentile(wakeUps, 0), percentile(wakeUps, 1),
                    percentile(cpu, 0.5), wakeUps.size(), seconds);
    };
    report("open on the result", openWakeUps, openCpu);
    report("compact", compactWakeUps, compactCpu);
    return 0;
}
