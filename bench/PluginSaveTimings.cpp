// What an automatic save costs the main thread: a 200 KB result saved by Notion (to a
// loopback server on a thread of its own, so only the client's work is counted) and by
// Obsidian (into a temporary folder), one plug-in at a time; then the wake-ups of the idle
// registry and its lanes.
//
//   PluginSaveTimings [--runs N] [--idle-seconds S]

#include "RunTask.h"
#include "IdleWakeups.h"
#include "LoopbackHttpServer.h"
#include "RedirectingHTTPTransport.h"
#include "TimingSamples.h"
#include "fake/InMemoryKeychain.h"
#include "fake/InMemoryUserDefaults.h"
#include "linux/qt/QtNetworkHTTPTransport.h"
#include "App/OrvanePluginFactory.h"
#include "Plugins/Core/PluginRegistry.h"
#include "Plugins/Notion/NotionPlugin.h"
#include "Plugins/Obsidian/ObsidianPlugin.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>

namespace {

// Repeats whole paragraphs and stops before the limit would be passed, so the text may be a little
// shorter than asked: with 172 bytes a paragraph, a limit of 200,000 gives 1162 paragraphs, or
// 199,864 bytes.
std::string resultText(std::size_t bytes)
{
    const std::string paragraph =
        "## A heading\n\nA paragraph of the answer, with **bold** words, a [link](https://example.org/a/b) and "
        "`code`, long enough to wrap across the panel's width a few times over.\n\n";
    std::string text;
    while (text.size() + paragraph.size() <= bytes) {
        text += paragraph;
    }
    return text;
}

// Each run gets a new random item and a time one second after the run before. The wait in main
// looks for the execution's ID among the completed ones, so a repeated ID would end it before the
// save had run.
OrvanePluginExecution execution(const std::string& text, int run)
{
    OrvaneOutput output;
    output.text = text;
    output.generatedAt = Date{1'765'000'000.0 + run};
    return {OrvaneHistoryItem(Uuid::random(), "The copied source.", CopyMetadata{}, {output}, output.generatedAt),
            output};
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 30;
    int idleSeconds = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--idle-seconds") == 0) {
            idleSeconds = std::atoi(argv[i + 1]);
        }
    }
    QCoreApplication application(argc, argv);

    // The Notion API's stand-in, driven by an event loop of its own thread.
    std::promise<std::string> serverURL;
    std::atomic<QEventLoop*> serverLoop{nullptr};
    // The server is created inside the thread, so its sockets are served by that thread's loop and
    // its CPU time stays out of the main thread's figure. The function captures main's locals by
    // reference, so the thread must end before they do.
    QThread* serverThread = QThread::create([&] {
        LoopbackHttpServer server;
        server.setHandler([](const LoopbackRecordedRequest&) {
            return LoopbackResponse::json(200, R"({"object":"page","id":"59833787-2cf9-4fdf-8782-e53db20768a5"})");
        });
        QEventLoop loop;
        // Stored before the URL is published: once main has the URL, the pointer is sure to be set
        // for the shutdown.
        serverLoop = &loop;
        serverURL.set_value(server.baseUrl());
        loop.exec();
    });
    serverThread->start();
    // Blocks until the server has an address, which the transport needs at construction.
    const std::string baseURL = serverURL.get_future().get();

    QtNetworkHTTPTransport network;
    RedirectingHTTPTransport transport(network, baseURL);
    InMemoryKeychain keychain;
    InMemoryUserDefaults defaults;
    QTemporaryDir vault;
    PluginRegistry registry(OrvanePluginFactory::makePlugins(keychain, defaults, transport), defaults, {});
    // The casts are unchecked and rely on the factory's order, Notion first and Obsidian second. A
    // change of that order must be matched here.
    auto& notion = static_cast<NotionPlugin&>(*registry.plugins()[0]);
    auto& obsidian = static_cast<ObsidianPlugin&>(*registry.plugins()[1]);
    runTask(notion.configuration().save("ntn_bench", "59833787-2cf9-4fdf-8782-e53db20768a4"));
    obsidian.configuration().setFolder(vault.path().toStdString());

    const std::string text = resultText(200 * 1000);
    for (OrvanePluginModule* plugin : registry.plugins()) {
        for (OrvanePluginModule* other : registry.plugins()) {
            // Leaves automatic saving on for the measured plug-in alone, so that one queued result
            // is not saved by the other as well.
            other->setAutomaticallySavesResults(other == plugin);
        }
        std::vector<double> mainThread;
        std::vector<double> wall;
        for (int run = 0; run < runs; ++run) {
            const OrvanePluginExecution saved = execution(text, run);
            const std::string id = PluginExecutionCoordinator::executionID(plugin->descriptor().id, saved);
            std::optional<std::string> failure;
            // The observer writes to a local of this run. The returned handle is declared after
            // that local and so is destroyed before it.
            auto failures = registry.automaticSaveFailureMessage.observe(
                [&](const std::optional<std::string>& message) { failure = message; });
            QElapsedTimer clock;
            clock.start();
            // CPU time of the calling thread, in milliseconds. Work done on other threads shows up
            // in the wall time instead.
            const double before = threadCpuSeconds() * 1e3;
            registry.automaticSaveCoordinator().enqueue(saved);
            // Sleeps until events arrive rather than polling, as a busy loop would add its own CPU
            // time to the figure. A failure message ends the wait too, since the ID of a failed
            // save may never be listed as completed.
            while (!registry.executionCoordinator().completedExecutionIDs().contains(id) && !failure) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            mainThread.push_back(threadCpuSeconds() * 1e3 - before);
            wall.push_back(clock.nsecsElapsed() / 1e6);
            if (failure) {
                std::fprintf(stderr, "save failed: %s\n", failure->c_str());
                return 1;
            }
        }
        // The fractions 0.0 and 1.0 give the extremes, printed as fastest and slowest.
        std::printf("%s: automatic save of a %zu-byte result over %d runs: main-thread CPU median %.3f ms "
                    "(fastest %.3f, slowest %.3f); wall median %.2f ms\n",
                    plugin->descriptor().displayName.c_str(), text.size(), runs, percentile(mainThread, 0.5),
                    percentile(mainThread, 0.0), percentile(mainThread, 1.0), percentile(wall, 0.5));
    }

    // The loopback server's thread is still alive here, waiting in its event loop.
    const IdleWakeups idle = measureIdleWakeups(std::chrono::seconds(idleSeconds));
    std::printf("idle registry and lanes over %d s: %.3f ms CPU, %ld wake-ups (by thread: %s)\n", idleSeconds,
                idle.cpuSeconds * 1e3, idle.wakeUps, idle.byThread().c_str());

    // The loop belongs to the server's thread, so the call is queued to run there. The pointer is
    // still valid because the loop lives until it is told to quit.
    QMetaObject::invokeMethod(serverLoop.load(), &QEventLoop::quit, Qt::QueuedConnection);
    // A QThread must not be deleted while it runs, and the wait also lets the server be destroyed
    // on its own thread.
    serverThread->wait();
    delete serverThread;
    return 0;
}
