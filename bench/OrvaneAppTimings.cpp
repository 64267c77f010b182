// Whole-process timings of the application itself, started in process as `orvane` starts it
// (the tests' harness: the Linux bundle, the wiring, the shell's launch, a home of its own, a
// loopback AI server) on a private X server with openbox:
// - start to the first compact placement, with an empty history and with 500 items;
// - what an idle application holds and does: its proportional memory (PSS, from
//   /proc/self/smaps_rollup) and its wake-ups and CPU time while nothing happens;
// - from the last streamed piece of an answer leaving the loopback server to the panel starting
//   to expand on the result (and to its expanded state).
// Run by scripts/bench.sh; needs Xvfb, openbox and xdotool.
//
//   OrvaneAppTimings [--starts N] [--answers N] [--idle-seconds S]
#include "IdleWakeups.h"
#include "PrivateXApplication.h"
#include "OrvaneAppHarness.h"
#include "TimingSamples.h"

#include "App/AppRuntime.h"
#include "DoubleCopyKit/CopyMetadata.h"
#include "OrvaneCore/FileOrvaneHistoryStore.h"
#include "OrvaneCore/OrvaneGenerationMetadata.h"
#include "OrvaneCore/OrvaneHistoryItem.h"
#include "OrvaneCore/OrvaneOutput.h"
#include "OrvaneCore/SummaryPromptPreferences.h"
#include "Services/AppPreferencesStore.h"
#include "Support/Date.h"
#include "Support/Subscription.h"
#include "Support/Uuid.h"
#include "TarrowKit/App/AppCoordinator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t historyItemCount = 500;

OrvaneHistoryItem makeItem(std::size_t index, Date date)
{
    OrvaneGenerationMetadata generation{
        .providerIdentifier = "openRouter",
        .authMethodIdentifier = "apiKey",
        .modelIdentifier = "openrouter/free",
        .promptVersion = 3,
        .promptPreferences = {SummaryPromptPreferences{
            .length = SummaryPromptLength::short_, .language = "source", .additionalInstructions = ""}},
    };
    CopyMetadata metadata{.sourceApplication = std::nullopt, .contentType = CopiedContentType::text};
    std::string source;
    while (source.size() < 1500) {
        source += "Copied paragraph " + std::to_string(index) + " of the history, kept as it was copied. ";
    }
    OrvaneOutput summary{.text = "The summary of paragraph " + std::to_string(index) + ", in a few words.",
                         .generationMetadata = generation,
                         .generatedAt = date};
    return OrvaneHistoryItem(Uuid::random(), source, std::move(metadata), {std::move(summary)}, date);
}

// A history folder of 500 items, written once and copied into each start's home.
std::filesystem::path fullHistory(const QTemporaryDir& folder)
{
    const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / "history";
    FileOrvaneHistoryStore store(path);
    const Date start = Date::now().addingSeconds(-static_cast<double>(historyItemCount) * 60.0);
    for (std::size_t index = 0; index < historyItemCount; ++index) {
        QCoro::waitFor(store.save(makeItem(index, start.addingSeconds(static_cast<double>(index) * 60.0))));
    }
    return path;
}

// The process's proportional set size in MiB, or -1.
double proportionalMemoryMiB()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Pss:", 0) == 0) {
            return std::strtod(line.c_str() + 4, nullptr) / 1024.0;
        }
    }
    return -1;
}

OrvaneAppHarness::Options withKey()
{
    return {.apiKeys = {{"openRouter", "sk-or-bench"}}, .preferences = [](AppPreferencesStore& preferences) {
                preferences.automaticallyClosesUnattendedResults.set(true);
                preferences.unattendedResultTimeout.set(1);
            }};
}

// Notes when the loopback server has answered `count` requests and closed every connection:
// the moment the last piece of the last answer went out.
QCoro::Task<> noteWhenServed(LoopbackHttpServer* server, std::size_t count, const QElapsedTimer* clock, qint64* servedAt)
{
    const bool served = co_await server->waitUntil(
        [server, count] { return server->requests().size() >= count && server->openConnectionCount() == 0; },
        std::chrono::seconds(20));
    if (served) {
        *servedAt = clock->nsecsElapsed();
    }
}

std::vector<double> startTimes(int starts, const std::filesystem::path& history)
{
    std::vector<double> times;
    for (int run = 0; run < starts; ++run) {
        OrvaneAppHarness::Options options = withKey();
        if (!history.empty()) {
            options.beforeLaunch = [&history](OrvaneAppHarness& app) {
                std::filesystem::create_directories(app.historyFolder().parent_path());
                std::filesystem::copy(history, app.historyFolder(), std::filesystem::copy_options::recursive);
            };
        }
        OrvaneAppHarness app(options);
        times.push_back(std::chrono::duration<double, std::milli>(app.startDuration()).count());
        runEventsFor(300);
    }
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    int starts = 15;
    int answers = 15;
    int idleSeconds = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--starts") == 0) {
            starts = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--answers") == 0) {
            answers = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--idle-seconds") == 0) {
            idleSeconds = std::atoi(argv[i + 1]);
        }
    }

    PrivateXApplication session(argc, argv);
    QTemporaryDir folder;

    // The first start of the process, not counted among the starts below (it loads fonts, icons
    // and X resources once), then left alone.
    double firstStart = 0;
    double idleMemory = 0;
    IdleWakeups idle;
    {
        OrvaneAppHarness first(withKey());
        firstStart = std::chrono::duration<double, std::milli>(first.startDuration()).count();
        runEventsFor(3000);
        idleMemory = proportionalMemoryMiB();
        idle = measureIdleWakeups(std::chrono::seconds(idleSeconds));
    }
    const std::vector<double> emptyStarts = startTimes(starts, {});
    const std::vector<double> fullStarts = startTimes(starts, fullHistory(folder));

    OrvaneAppHarness app(withKey());
    QElapsedTimer clock;
    clock.start();
    std::vector<double> toExpandStart;
    std::vector<double> toExpanded;
    for (int run = 0; run < answers; ++run) {
        std::vector<std::string> pieces(20, "A piece of the answer. ");
        app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream(pieces, std::chrono::milliseconds(20)));
        qint64 servedAt = -1;
        QCoro::Task<> served = noteWhenServed(&app.aiServer(), static_cast<std::size_t>(run) + 1, &clock, &servedAt);
        qint64 leftCompactAt = -1;
        qint64 expandedAt = -1;
        Subscription watch = app.coordinator().tarrowStateChanges().sink([&](TarrowState state) {
            if (state != TarrowState::compact && leftCompactAt < 0) {
                leftCompactAt = clock.nsecsElapsed();
            }
            if (state == TarrowState::expanded && expandedAt < 0) {
                expandedAt = clock.nsecsElapsed();
            }
        });
        app.runtime().handleDoubleCopy(DoubleCopyEvent{
            .payload = CopiedPasteboardPayload{CopiedPasteboardPayload::Text{
                "Run " + std::to_string(run) + ": a paragraph copied twice, to be summarized while the timings run."}},
            .sourceApplication = std::nullopt});
        if (!app.waitForState(TarrowState::expanded, 20000) || servedAt < 0) {
            std::fprintf(stderr, "run %d: the answer did not open the panel\n", run);
            return 1;
        }
        toExpandStart.push_back((leftCompactAt - servedAt) / 1e6);
        toExpanded.push_back((expandedAt - servedAt) / 1e6);
        watch.cancel();
        // Auto-close compacts it after 1 s.
        if (!app.waitForState(TarrowState::compact, 20000)) {
            std::fprintf(stderr, "run %d: the panel did not close itself\n", run);
            return 1;
        }
        runEventsFor(500);
    }

    runEventsFor(2000);
    const double memoryAfterAnswers = proportionalMemoryMiB();

    std::printf("first start of the process to its compact placement: %.1f ms\n", firstStart);
    std::printf("start to first compact placement over %zu starts, empty history: median %.1f ms, slowest %.1f ms\n",
                emptyStarts.size(), percentile(emptyStarts, 0.5), percentile(emptyStarts, 1.0));
    std::printf("start to first compact placement over %zu starts, %zu history items: median %.1f ms, slowest %.1f ms\n",
                fullStarts.size(), historyItemCount, percentile(fullStarts, 0.5), percentile(fullStarts, 1.0));
    std::printf("last streamed piece sent to the panel starting to expand over %zu answers: median %.1f ms, 95th "
                "percentile %.1f ms; to the expanded state median %.1f ms\n",
                toExpandStart.size(), percentile(toExpandStart, 0.5), percentile(toExpandStart, 0.95),
                percentile(toExpanded, 0.5));
    std::printf("idle application after its first start: PSS %.1f MiB; over %d s %.3f ms CPU, %ld wake-ups (by "
                "thread: %s)\n",
                idleMemory, idleSeconds, idle.cpuSeconds * 1e3, idle.wakeUps, idle.byThread().c_str());
    std::printf("PSS after %zu starts and %d answers: %.1f MiB\n", emptyStarts.size() + fullStarts.size() + 1, answers,
                memoryAfterAnswers);
    return 0;
}
