// Whole-process timings of the road of one copied text: processNew → request factory →
// model factory → runtime → chat-completions client → transport, a 32,000-character
// answer streamed in 16-character pieces from a loopback server, the 80 ms coalescing
// into the result slot, and the two saves to the history folder. Reports the main
// thread's CPU time for the whole road against the transport reading the same stream
// alone (the difference is what the road adds), and the time from processNew until the
// first history file is written.
//
//   GenerationRoadTimings [--runs N]
#include "LoopbackHttpServer.h"
#include "InertPorts.h"
#include "RedirectingHTTPTransport.h"

#include "AI/OrvaneGenerationService.h"
#include "AI/OrvaneModelFactory.h"
#include "AIRuntimeKit/SingleTurnAIRuntime.h"
#include "ChatGPTAuthKit/HTTPChatGPTModelsClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTResponsesClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTTokenClient.h"
#include "ClaudeModel/HTTPClaudeMessagesClient.h"
#include "GeminiModel/HTTPGeminiInteractionsClient.h"
#include "OpenAICompatibleKit/HTTPOpenAICompatibleClient.h"
#include "OrvaneCore/FileOrvaneHistoryStore.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Services/BrowserOpening.h"
#include "Services/OrvaneAppModel.h"
#include "Services/OrvaneRequestFactory.h"
#include "fake/InMemoryKeychain.h"
#include "fake/InMemoryUserDefaults.h"
#include "linux/BootTimeClock.h"
#include "linux/QtNetworkHTTPTransport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int pieceCount = 2000;
const std::string piece = "abcdefghijklmnop"; // 16 characters

double threadCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void runUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(1);
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    loop.exec();
}

LoopbackResponse answer()
{
    std::vector<std::string> events;
    events.reserve(pieceCount + 1);
    for (int index = 0; index < pieceCount; ++index) {
        events.push_back("data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + piece + "\"}}]}\n\n");
    }
    events.push_back("data: [DONE]\n\n");
    return LoopbackResponse::sse(events);
}

// The file store, noting when its first save has been written.
class TimedHistoryStore final : public OrvaneHistoryStoring {
public:
    explicit TimedHistoryStore(std::filesystem::path folder) : store_(std::move(folder)) {}
    QCoro::Task<OrvaneHistoryLoadResult> load() override { return store_.load(); }
    QCoro::Task<> save(OrvaneHistoryItem item) override { return timedSave(this, std::move(item)); }
    QCoro::Task<> remove(Uuid id) override { return store_.remove(id); }
    QCoro::Task<> removeAll() override { return store_.removeAll(); }

    std::optional<double> firstSave;

private:
    static QCoro::Task<> timedSave(TimedHistoryStore* self, OrvaneHistoryItem item)
    {
        co_await self->store_.save(std::move(item));
        if (!self->firstSave) {
            self->firstSave = monotonicSeconds();
        }
    }

    FileOrvaneHistoryStore store_;
};

QCoro::Task<> readBody(HTTPTransport* transport, std::string url, bool* finished)
{
    HTTPRequest request;
    request.url = std::move(url);
    request.method = "POST";
    request.body = "{}";
    auto response = co_await transport->send(std::move(request), CancellationToken());
    while (co_await response.body.next()) {
    }
    *finished = true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int runs = 5;
    for (int index = 1; index + 1 < argc; index += 2) {
        if (std::strcmp(argv[index], "--runs") == 0) {
            runs = std::stoi(argv[index + 1]);
        }
    }

    QTemporaryDir folder;
    LoopbackHttpServer server;
    QtNetworkHTTPTransport network;
    RedirectingHTTPTransport transport(network, server.baseUrl());
    HTTPOpenAICompatibleClient chatCompletions(transport);
    HTTPChatGPTResponsesClient responses(transport);
    HTTPClaudeMessagesClient claude(transport);
    HTTPGeminiInteractionsClient gemini(transport);
    HTTPChatGPTTokenClient tokenClient(transport);
    HTTPChatGPTModelsClient modelsClient(transport);
    NoBrowser browser;
    BootTimeClock clock;
    InMemoryKeychain keychain;
    keychain.saveCredential("sk-or-bench", "openRouter");
    AIConfigurationStore configuration(keychain, tokenClient, modelsClient, browser, clock);
    InMemoryUserDefaults defaults;
    AppPreferencesStore preferences(defaults);
    OrvaneModelFactory factory(configuration, configuration, chatCompletions, responses, claude, gemini, clock);
    SingleTurnAIRuntime runtime;
    OrvaneGenerationService generator(runtime, factory);
    OrvaneRequestFactory requestFactory(preferences);
    TimedHistoryStore historyStore(folder.path().toStdString());
    OrvaneAppModel model(generator, historyStore, requestFactory, clock, nullptr, nullptr, nullptr, nullptr, nullptr);
    runUntil([] { return true; });

    std::vector<double> streamAlone;
    std::vector<double> road;
    std::vector<double> toFirstSave;
    std::vector<double> wholeRoad;
    for (int run = 0; run < runs; ++run) {
        server.enqueue(answer());
        bool finished = false;
        const double baselineStart = threadCPUSeconds();
        QCoro::Task<> reading = readBody(&network, server.baseUrl() + "/v1/chat/completions", &finished);
        runUntil([&] { return finished; });
        streamAlone.push_back(threadCPUSeconds() - baselineStart);

        server.enqueue(answer());
        historyStore.firstSave.reset();
        const double wallStart = monotonicSeconds();
        const double cpuStart = threadCPUSeconds();
        model.processNew("A copied text to summarize.", CopyMetadata{},
                         requestFactory.generationMetadata(OrvaneAction::summarize),
                         OrvaneInvocationMetadata{OrvaneTriggerSource::doubleCopy, OrvanePresentation::floating});
        const OrvaneOutputKey key{model.history().front().id(), OrvaneAction::summarize};
        runUntil([&] { return model.triggerPhase() == OrvaneTriggerPhase{OrvaneTriggerPhase::Result{key}}; });
        road.push_back(threadCPUSeconds() - cpuStart);
        wholeRoad.push_back(monotonicSeconds() - wallStart);
        toFirstSave.push_back(historyStore.firstSave.value_or(wallStart) - wallStart);
        if (model.history().front().output(OrvaneAction::summarize)->text.size() != piece.size() * pieceCount) {
            std::fprintf(stderr, "the stored answer is incomplete\n");
            return 1;
        }
    }

    const double overhead = median(road) - median(streamAlone);
    std::printf("%d pieces of %zu characters, median of %d runs\n", pieceCount, piece.size(), runs);
    std::printf("main-thread CPU: stream alone %.1f ms, whole road %.1f ms, added by the road %.1f ms (%.1f us per piece)\n",
                median(streamAlone) * 1000, median(road) * 1000, overhead * 1000, overhead * 1e6 / pieceCount);
    std::printf("processNew to the first saved file: %.2f ms; to the stored result: %.1f ms\n", median(toFirstSave) * 1000,
                median(wholeRoad) * 1000);
    return 0;
}
