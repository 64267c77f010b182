// Usage analytics as a whole-process timing: the main thread's cost of recording one
// event (the tracker with its real client, which writes its queue on its own thread and
// sends every twentieth event's batch to a loopback server), and the wake-ups of an idle
// process before any event and after the batches went out, when no batch is open.

#include "LoopbackHttpServer.h"

#include "Analytics/AnalyticsServiceTracker.h"
#include "IdleWakeups.h"
#include "linux/BootTimeClock.h"
#include "linux/HTTPAnalyticsClient.h"
#include "linux/IdleThreadPool.h"
#include "linux/qt/QtNetworkHTTPTransport.h"
#include "TimingSamples.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Enough for 250 batches of twenty, and for the 99th percentile to have about 50 slower samples
// above it.
constexpr int eventCount = 5000;
constexpr int idleSeconds = 10;

// The printed length comes from idleSeconds, not from the measurement, so callers must measure for
// exactly that long.
void printIdle(const char* label, const IdleWakeups& idle)
{
    std::printf("%s, %d s: %ld wake-ups, CPU %.3f ms per minute (by thread: %s)\n", label, idleSeconds, idle.wakeUps,
                idle.cpuMillisecondsPerMinute(), idle.byThread().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    keepIdlePoolThreads();

    // Declared before the tracker and therefore destroyed after it, so the folder with the
    // client's files outlasts the client.
    QTemporaryDir folder;
    LoopbackHttpServer server;
    server.setHandler([](const LoopbackRecordedRequest&) { return LoopbackResponse::json(200, "{}"); });
    QtNetworkHTTPTransport transport;
    BootTimeClock clock;
    // The tracker owns the client; this pointer only lets main wait for it. It is null until the
    // tracker calls the factory below, and must not be used once the tracker is gone.
    HTTPAnalyticsClient* client = nullptr;
    const auto endpoint = server.baseUrl() + "/track";
    // The factory captures locals by reference, including the endpoint and the transport, so they
    // are all declared above the tracker.
    AnalyticsServiceTracker tracker(
        true, {{"platform", "linux"}, {"app_version", "1.0.0"}, {"build_number", "1.0.0"}, {"environment", "release"}},
        [&](AnalyticsClientConfiguration configuration) {
            auto made =
                std::make_unique<HTTPAnalyticsClient>(std::move(configuration), "0123456789abcdef0123456789abcdef",
                                                      endpoint, folder.path().toStdString() + "/analytics", transport);
            client = made.get();
            return made;
        },
        clock);

    printIdle("idle before any event", measureIdleWakeups(std::chrono::seconds(idleSeconds)));

    // Built once outside the loop, so the samples hold the cost of recording an event and not of
    // putting one together.
    const AnalyticsEvent event{
        .name = "summary_completed",
        .properties = {{"ai_provider", {AnalyticsPropertyValue::String{"openai"}}},
                       {"content_type", {AnalyticsPropertyValue::String{"text"}}},
                       {"input_character_count", {AnalyticsPropertyValue::Integer{1234}}},
                       {"output_character_count", {AnalyticsPropertyValue::Integer{456}}},
                       {"duration_ms", {AnalyticsPropertyValue::Integer{2500}}},
                       {"prompt_version", {AnalyticsPropertyValue::Integer{5}}},
                       {"source_application", {AnalyticsPropertyValue::String{"org.gnome.gedit"}}},
                       {"presentation", {AnalyticsPropertyValue::String{"floating"}}},
                       {"trigger", {AnalyticsPropertyValue::String{"double_copy"}}}}};
    std::vector<double> microseconds;
    microseconds.reserve(eventCount);
    for (int index = 0; index < eventCount; ++index) {
        const auto start = std::chrono::steady_clock::now();
        tracker.track(event);
        // The end time is read before push_back runs, so storing the sample is not part of it.
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        // True after events 20, 40 and so on up to 5000. Pending main-thread events are handled
        // here, between two samples, so their cost is not counted as track().
        if (index % 20 == 19) {
            QCoreApplication::processEvents();
        }
    }
    // Without this wait the request count below could miss batches still on their way, and the
    // second idle measurement would include their sending.
    QCoro::waitFor(client->waitUntilIdle());
    std::printf("track(), %d events: median %.1f µs, 99th percentile %.1f µs, max %.1f µs; %zu requests sent\n",
                eventCount, percentile(microseconds, 0.5), percentile(microseconds, 0.99),
                *std::ranges::max_element(microseconds), server.requests().size());

    // As long as the first idle measurement, so the two wake-up counts can be compared directly.
    printIdle("idle after the batches went out, no batch open", measureIdleWakeups(std::chrono::seconds(idleSeconds)));
    return 0;
}
