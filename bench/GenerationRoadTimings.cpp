// Whole-process timings of the road of one copied text: processNew → request factory →
// model factory → runtime → chat-completions client → transport, a 32,000-character
// answer streamed in 16-character pieces from a loopback server, the 80 ms coalescing
// into the result slot, and the two saves to the history folder. Reports the main
// thread's CPU time for the whole road against the transport reading the same stream
// alone (the difference is what the road adds), and the time from processNew until the
// first history file is written. Then the same for a 200,000-character answer in 50,000 pieces of
// 4 characters, where whatever the road copies of the text received so far at each piece shows.
// Then the same road through the whole application on a private X server with openbox (the
// tests' harness): a 32 KB Markdown answer in 400 pieces of about 80 bytes, 10 ms apart, from a
// double copy to the stored result, with the panel open on the streaming result and with the
// panel compact (only its thinking indicator drawn); the process's CPU time (getrusage) and the
// main thread's, from the first piece on. The loopback server runs on a thread of its own there,
// as a provider is another machine: its CPU time is reported apart and left out of the process's.
//
// With --shape-runs, first the open panel's stream of each shape of answer (prose, a long table,
// a long list), as the process's CPU from the request, and from the settled open panel, to 1.5 s
// after the last piece.
//
// With --opening-runs, the prose answer streamed with the panel open and with it compact, and the
// finished result opening the compact panel, as the process's CPU from the request to the last
// piece and over the 1.5 s after it.
//
//   GenerationRoadTimings [--runs N] [--app-runs N] [--shape-runs N] [--opening-runs N]
#include "LoopbackHttpServer.h"
#include "InertPorts.h"
#include "AnswerShapes.h"
#include "ModelAnswer.h"
#include "TimingSamples.h"
#include "OrvaneAppHarness.h"
#include "PrivateXApplication.h"
#include "RedirectingHTTPTransport.h"

#include "AI/OrvaneGenerationService.h"
#include "AI/OrvaneModelFactory.h"
#include "AIRuntimeKit/SingleTurnAIRuntime.h"
#include "App/AppRuntime.h"
#include "ChatGPTAuthKit/HTTPChatGPTModelsClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTResponsesClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTTokenClient.h"
#include "ClaudeModel/HTTPClaudeMessagesClient.h"
#include "GeminiModel/HTTPGeminiInteractionsClient.h"
#include "OpenAICompatibleKit/HTTPOpenAICompatibleClient.h"
#include "OrvaneCore/FileOrvaneHistoryStore.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/TarrowExpansionBehavior.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Ports/BrowserOpening.h"
#include "Services/OrvaneAppModel.h"
#include "Services/OrvaneRequestFactory.h"
#include "fake/InMemoryKeychain.h"
#include "fake/InMemoryUserDefaults.h"
#include "linux/BootTimeClock.h"
#include "linux/qt/QtNetworkHTTPTransport.h"
#include "Views/Markdown/OrvaneMarkdownView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The answer of the in-process road: `count` pieces of `piece`.
struct StreamedAnswer {
    int count;
    std::string piece;
};
const StreamedAnswer shortAnswer{2000, "abcdefghijklmnop"};
const StreamedAnswer longAnswer{50'000, "abcd"};

double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A double copy of a paragraph of text, as the clipboard monitor hands it on; `label` and `run`
// make each copy's text new.
void doubleCopyParagraph(OrvaneAppHarness& app, const std::string& label, int run)
{
    app.runtime().handleDoubleCopy(DoubleCopyEvent{
        .payload = CopiedPasteboardPayload{CopiedPasteboardPayload::Text{
            label + " " + std::to_string(run) + ": a paragraph copied twice, to be summarized while the timings run."}},
        .sourceApplication = std::nullopt});
}

// Polls `done` every `pollMilliseconds`; the application runs poll slowly, so that the bench's own
// wake-ups stay out of the CPU it reports.
void runUntil(const std::function<bool()>& done, int timeoutMilliseconds = 30'000, int pollMilliseconds = 1)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(pollMilliseconds);
    QTimer::singleShot(timeoutMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

LoopbackResponse answer(const StreamedAnswer& streamed)
{
    std::vector<std::string> events;
    events.reserve(streamed.count + 1);
    for (int index = 0; index < streamed.count; ++index) {
        events.push_back("data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + streamed.piece + "\"}}]}\n\n");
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
    while (co_await response.body.next()) {}
    *finished = true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double processCPUSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The 32 KB answer in 400 pieces.
std::vector<std::string> answerPieces()
{
    constexpr std::size_t pieceCount = 400;
    const std::string text = modelAnswer(32 * 1024);
    std::vector<std::string> pieces;
    const std::size_t size = text.size() / pieceCount;
    for (std::size_t index = 0; index < pieceCount; ++index) {
        pieces.push_back(text.substr(index * size, index + 1 == pieceCount ? std::string::npos : size));
    }
    return pieces;
}

// A loopback server driven by a thread of its own.
class ServerThread {
public:
    ServerThread()
    {
        std::promise<void> ready;
        thread_.reset(QThread::create([this, &ready] {
            LoopbackHttpServer server;
            QObject context;
            QEventLoop loop;
            server_ = &server;
            context_ = &context;
            loop_ = &loop;
            pthread_getcpuclockid(pthread_self(), &cpuClock_);
            ready.set_value();
            loop.exec();
        }));
        thread_->start();
        ready.get_future().wait();
    }

    ~ServerThread()
    {
        QMetaObject::invokeMethod(context_, [this] { loop_->quit(); });
        thread_->wait();
    }

    std::string baseUrl() const { return server_->baseUrl(); }

    void enqueue(LoopbackResponse response)
    {
        QMetaObject::invokeMethod(
            context_, [this, &response] { server_->enqueue(std::move(response)); }, Qt::BlockingQueuedConnection);
    }

    // Runs `task` on the server's thread, with the server.
    void post(std::function<void(LoopbackHttpServer&)> task)
    {
        QMetaObject::invokeMethod(
            context_, [this, &task] { task(*server_); }, Qt::BlockingQueuedConnection);
    }

    double cpuSeconds() const
    {
        timespec now{};
        clock_gettime(cpuClock_, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }

private:
    std::unique_ptr<QThread> thread_;
    LoopbackHttpServer* server_ = nullptr;
    QObject* context_ = nullptr;
    QEventLoop* loop_ = nullptr;
    clockid_t cpuClock_{};
};

struct StreamCost {
    double process = 0;
    double mainThread = 0;
    double server = 0;
};

// One answer through the whole application, from its first piece to the stored result; with
// `panelOpen` the person has opened the panel on the result before the first piece arrives (the
// opening itself is not counted).
std::optional<StreamCost> streamThroughApplication(OrvaneAppHarness& app, ServerThread& server, bool panelOpen, int run)
{
    server.enqueue(OrvaneAppHarness::chatCompletionStream(answerPieces(), std::chrono::milliseconds(10),
                                                          std::chrono::milliseconds(1100)));
    doubleCopyParagraph(app, "Run", run);
    if (panelOpen) {
        app.coordinator().showHome(TarrowExpansionBehavior::userInitiated());
    }
    // The panel settles (open, or compact with its thinking indicator) while the answer is awaited.
    runUntil([] { return false; }, 1000);
    const double processStart = processCPUSeconds();
    const double threadStart = threadCpuSeconds();
    const double serverStart = server.cpuSeconds();
    runUntil(
        [&] { return std::holds_alternative<OrvaneTriggerPhase::Result>(app.runtime().model().triggerPhase().value); },
        30'000, 50);
    const double serverCost = server.cpuSeconds() - serverStart;
    const StreamCost cost{processCPUSeconds() - processStart - serverCost, threadCpuSeconds() - threadStart,
                          serverCost};
    if (!std::holds_alternative<OrvaneTriggerPhase::Result>(app.runtime().model().triggerPhase().value)) {
        return std::nullopt;
    }
    // Back to compact, settled, before the next answer.
    app.coordinator().compactTarrow();
    app.waitForState(TarrowState::compact);
    runUntil([] { return false; }, 1000);
    return cost;
}

namespace answers {

using namespace answerShapes;

// The shown result's text, when one is visible.
const OrvaneMarkdownView* visibleResultText()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* view = dynamic_cast<OrvaneMarkdownView*>(widget); view != nullptr && view->isVisible()) {
            return view;
        }
    }
    return nullptr;
}

} // namespace answers

// The prose answer streamed with the panel open (the person opens it on the waiting result, as a
// double copy compacts it), and with the panel compact, where the finished result then opens it.
// The server's thread notes the process's CPU when the request arrives and when the answer has
// ended (its last piece sent); the main thread notes it again 1.5 s after that end. The server's
// own thread is left out of every window. Each round runs the open and the compact stream in
// turn, so that they share the load.
namespace opening {

using namespace answers;

// Written on the server's thread, read on the main thread once `ended` holds.
struct Marks {
    double requestProcess = 0;
    double requestServer = 0;
    double endProcess = 0;
    double endServer = 0;
    double endTime = 0;
    bool failed = false;
    std::atomic<bool> ended = false;
};

// Notes the moments of request number `request`: its arrival, and the end of its answer (the
// server closes the connection right after the last piece).
QCoro::Task<> markAnswer(LoopbackHttpServer* server, std::size_t request, std::shared_ptr<Marks> marks)
{
    const bool arrived = co_await server->waitUntil([server, request] { return server->requests().size() > request; },
                                                    std::chrono::seconds(30));
    marks->requestProcess = processCPUSeconds();
    marks->requestServer = threadCpuSeconds();
    const bool ended =
        arrived
        && co_await server->waitUntil(
            [server, request] { return server->requests().size() > request && server->openConnectionCount() == 0; },
            std::chrono::seconds(60));
    marks->endProcess = processCPUSeconds();
    marks->endServer = threadCpuSeconds();
    marks->endTime = monotonicSeconds();
    marks->failed = !ended;
    marks->ended = true;
}

struct Windows {
    // From the request leaving to the last piece.
    double toLastPiece = 0;
    // From the last piece to 1.5 s after it.
    double afterLastPiece = 0;
};

std::optional<Windows> stream(OrvaneAppHarness& app, ServerThread& server, const std::string& text, bool panelOpen,
                              const std::string& label, int run)
{
    runUntil([] { return false; }, 1000, 60'000);
    auto marks = std::make_shared<Marks>();
    server.post([marks](LoopbackHttpServer& loopback) { markAnswer(&loopback, loopback.requests().size(), marks); });
    server.enqueue(OrvaneAppHarness::chatCompletionStream(inPieces(text), std::chrono::milliseconds(10),
                                                          std::chrono::milliseconds(100)));
    doubleCopyParagraph(app, label, run);
    // A double copy compacts the panel: the person opens it on the waiting result.
    if (panelOpen) {
        app.coordinator().showHome(TarrowExpansionBehavior::userInitiated());
    }
    runUntil([&] { return marks->ended.load(); }, 60'000, 50);
    if (!marks->ended || marks->failed) {
        return std::nullopt;
    }
    const double remaining = marks->endTime + 1.5 - monotonicSeconds();
    runUntil([] { return false; }, std::max(0, static_cast<int>(remaining * 1000)), 60'000);
    const double process = processCPUSeconds();
    const double serverThread = server.cpuSeconds();
    const Windows windows{
        .toLastPiece = marks->endProcess - marks->requestProcess - (marks->endServer - marks->requestServer),
        .afterLastPiece = process - marks->endProcess - (serverThread - marks->endServer),
    };
    const OrvaneMarkdownView* shown = visibleResultText();
    const bool whole = std::holds_alternative<OrvaneTriggerPhase::Result>(app.runtime().model().triggerPhase().value)
                       && app.tarrowState() == TarrowState::expanded && shown != nullptr
                       && shown->builder().markdown() == text;
    app.coordinator().compactTarrow();
    app.waitForState(TarrowState::compact);
    runUntil([] { return false; }, 1000, 60'000);
    if (!whole) {
        return std::nullopt;
    }
    return windows;
}

void printRow(const char* name, const std::vector<double>& costs, double against)
{
    std::printf("  %s: median %.0f ms (%.0f–%.0f ms), %.2f× the open stream\n", name, median(costs) * 1000,
                *std::min_element(costs.begin(), costs.end()) * 1000,
                *std::max_element(costs.begin(), costs.end()) * 1000, median(costs) / against);
}

int report(OrvaneAppHarness& app, ServerThread& server, int runs)
{
    const std::string text = prose();
    std::vector<double> open;
    std::vector<double> openAfter;
    std::vector<double> compact;
    std::vector<double> opening;
    for (int run = 0; run < runs; ++run) {
        for (const bool panelOpen : {true, false}) {
            const std::optional<Windows> windows = stream(app, server, text, panelOpen, "Prose", run);
            if (!windows) {
                std::fprintf(stderr, "prose, panel %s: the open panel did not show the whole answer\n",
                             panelOpen ? "open" : "compact");
                return 1;
            }
            if (panelOpen) {
                open.push_back(windows->toLastPiece + windows->afterLastPiece);
                openAfter.push_back(windows->afterLastPiece);
            } else {
                compact.push_back(windows->toLastPiece);
                opening.push_back(windows->afterLastPiece);
            }
        }
    }
    const double against = median(open);
    std::printf("prose (%zu bytes in 400 pieces, 10 ms apart), process CPU over %d runs of each:\n", text.size(), runs);
    printRow("stream, panel open (request to 1.5 s after the last piece)", open, against);
    printRow("  of which the 1.5 s after the last piece", openAfter, against);
    printRow("stream, panel compact (request to the last piece)", compact, against);
    printRow("the finished result opening the panel (last piece to 1.5 s after)", opening, against);
    return 0;
}

} // namespace opening

// The open panel's stream of each shape of answer: prose (paragraphs and short lists), one table
// of 300 rows and one bulleted list of 600 items, each about 32 KB in 400 pieces 10 ms apart,
// the server's thread left out. Each shape streams twice a round: once as the issue of a stream
// is counted, from the request to 1.5 s after the last piece, the person opening the panel on the
// waiting result and the first piece 0.1 s after the request; once counting only the text, from
// 1 s after the copy (the panel open and settled, the first piece 0.1 s away) to 1.5 s after the
// last piece. The shapes take turns within each round, so that they share the load.
namespace shapes {

using namespace answers;

std::optional<double> textCost(OrvaneAppHarness& app, ServerThread& server, const std::string& text,
                               const std::string& label, int run)
{
    server.enqueue(OrvaneAppHarness::chatCompletionStream(inPieces(text), std::chrono::milliseconds(10),
                                                          std::chrono::milliseconds(1100)));
    doubleCopyParagraph(app, label, run);
    app.coordinator().showHome(TarrowExpansionBehavior::userInitiated());
    runUntil([] { return false; }, 1000);
    const double processStart = processCPUSeconds();
    const double serverStart = server.cpuSeconds();
    const auto finished = [&] {
        return std::holds_alternative<OrvaneTriggerPhase::Result>(app.runtime().model().triggerPhase().value);
    };
    runUntil(finished, 30'000, 50);
    const bool openAtTheEnd = app.tarrowState() == TarrowState::expanded;
    runUntil([] { return false; }, 1500, 50);
    const double cost = processCPUSeconds() - processStart - (server.cpuSeconds() - serverStart);
    const OrvaneMarkdownView* shown = visibleResultText();
    const bool whole = finished() && openAtTheEnd && shown != nullptr && shown->builder().markdown() == text;
    app.coordinator().compactTarrow();
    app.waitForState(TarrowState::compact);
    runUntil([] { return false; }, 1000);
    if (!whole) {
        return std::nullopt;
    }
    return cost;
}

void printRows(const char* window, const std::vector<double>& costs, double prose, int runs)
{
    std::printf("    %s: process CPU median %.0f ms (%.0f–%.0f ms) over %d runs, %.2f× prose\n", window,
                median(costs) * 1000, *std::min_element(costs.begin(), costs.end()) * 1000,
                *std::max_element(costs.begin(), costs.end()) * 1000, runs, median(costs) / prose);
}

int report(OrvaneAppHarness& app, ServerThread& server, int runs)
{
    struct Shape {
        const char* name;
        std::string label;
        std::string text;
        std::vector<double> wholeStream;
        std::vector<double> textOnly;
    };
    Shape shapes[] = {{"prose", "Shaped prose", prose(), {}, {}},
                      {"one table of 300 rows", "Shaped table", table(), {}, {}},
                      {"one list of 600 items", "Shaped list", list(), {}, {}}};
    // The launch's own shimmer and work end first.
    runUntil([] { return false; }, 3000);
    for (int run = 0; run < runs; ++run) {
        for (Shape& shape : shapes) {
            const std::optional<opening::Windows> windows =
                opening::stream(app, server, shape.text, true, shape.label + " whole", run);
            const std::optional<double> text =
                windows ? textCost(app, server, shape.text, shape.label, run) : std::nullopt;
            if (!windows || !text) {
                std::fprintf(stderr, "%s: the open panel did not show the whole answer\n", shape.name);
                return 1;
            }
            shape.wholeStream.push_back(windows->toLastPiece + windows->afterLastPiece);
            shape.textOnly.push_back(*text);
        }
    }
    const double wholeProse = median(shapes[0].wholeStream);
    const double textProse = median(shapes[0].textOnly);
    for (const Shape& shape : shapes) {
        std::printf("panel open, %s (%zu bytes in 400 pieces, 10 ms apart):\n", shape.name, shape.text.size());
        printRows("request to 1.5 s after the last piece", shape.wholeStream, wholeProse, runs);
        printRows("settled panel to 1.5 s after the last piece", shape.textOnly, textProse, runs);
    }
    return 0;
}

} // namespace shapes

} // namespace

int main(int argc, char** argv)
{
    PrivateXApplication session(argc, argv);
    int runs = 5;
    int appRuns = 5;
    int shapeRuns = 0;
    int openingRuns = 0;
    for (int index = 1; index + 1 < argc; index += 2) {
        if (std::strcmp(argv[index], "--runs") == 0) {
            runs = std::stoi(argv[index + 1]);
        } else if (std::strcmp(argv[index], "--app-runs") == 0) {
            appRuns = std::stoi(argv[index + 1]);
        } else if (std::strcmp(argv[index], "--shape-runs") == 0) {
            shapeRuns = std::stoi(argv[index + 1]);
        } else if (std::strcmp(argv[index], "--opening-runs") == 0) {
            openingRuns = std::stoi(argv[index + 1]);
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
    keychain.plantItem("openRouter", "sk-or-bench");
    AIConfigurationStore configuration(keychain, tokenClient, modelsClient, browser, clock);
    InMemoryUserDefaults defaults;
    AppPreferencesStore preferences(defaults);
    OrvaneModelFactory factory(configuration, configuration.chatGPTCredentialProvider(), chatCompletions, responses,
                               claude, gemini, clock);
    SingleTurnAIRuntime runtime;
    OrvaneGenerationService generator(runtime, factory);
    OrvaneRequestFactory requestFactory(preferences);
    TimedHistoryStore historyStore(folder.path().toStdString());
    OrvaneAppModel model(generator, historyStore, requestFactory, clock, nullptr, nullptr, nullptr, nullptr, nullptr);
    runUntil([] { return true; });

    // The transport reading the answer alone, then the whole road, in turn in every run.
    const auto measureRoad = [&](const StreamedAnswer& streamed, int roadRuns) {
        std::vector<double> streamAlone;
        std::vector<double> road;
        std::vector<double> toFirstSave;
        std::vector<double> wholeRoad;
        for (int run = 0; run < roadRuns; ++run) {
            server.enqueue(answer(streamed));
            bool finished = false;
            const double baselineStart = threadCpuSeconds();
            QCoro::Task<> reading = readBody(&network, server.baseUrl() + "/v1/chat/completions", &finished);
            runUntil([&] { return finished; });
            streamAlone.push_back(threadCpuSeconds() - baselineStart);

            server.enqueue(answer(streamed));
            historyStore.firstSave.reset();
            const double wallStart = monotonicSeconds();
            const double cpuStart = threadCpuSeconds();
            model.processNew("A copied text to summarize.", CopyMetadata{},
                             requestFactory.generationMetadata(OrvaneAction::summarize),
                             OrvaneInvocationMetadata{OrvaneTriggerSource::doubleCopy, OrvanePresentation::floating});
            const OrvaneOutputKey key{model.history().front().id(), OrvaneAction::summarize};
            runUntil([&] { return model.triggerPhase() == OrvaneTriggerPhase{OrvaneTriggerPhase::Result{key}}; },
                     120'000);
            road.push_back(threadCpuSeconds() - cpuStart);
            wholeRoad.push_back(monotonicSeconds() - wallStart);
            toFirstSave.push_back(historyStore.firstSave.value_or(wallStart) - wallStart);
            const auto output = model.history().front().output(OrvaneAction::summarize);
            if (!output || output->text.size() != streamed.piece.size() * streamed.count) {
                std::fprintf(stderr, "the stored answer is incomplete\n");
                return false;
            }
        }

        const double overhead = median(road) - median(streamAlone);
        const auto spread = [](const std::vector<double>& values) {
            return (*std::max_element(values.begin(), values.end()) - *std::min_element(values.begin(), values.end()))
                   * 1000;
        };
        std::printf("%d pieces of %zu characters, median of %d runs\n", streamed.count, streamed.piece.size(),
                    roadRuns);
        std::printf("main-thread CPU: stream alone %.1f ms, whole road %.1f ms, added by the road %.1f ms (%.1f us per "
                    "piece)\n",
                    median(streamAlone) * 1000, median(road) * 1000, overhead * 1000, overhead * 1e6 / streamed.count);
        std::printf("  spread (max - min): stream alone %.1f ms, whole road %.1f ms\n", spread(streamAlone),
                    spread(road));
        std::printf("processNew to the first saved file: %.2f ms; to the stored result: %.1f ms\n",
                    median(toFirstSave) * 1000, median(wholeRoad) * 1000);
        std::fflush(stdout);
        return true;
    };
    if (runs > 0 && (!measureRoad(shortAnswer, runs) || !measureRoad(longAnswer, runs))) {
        return 1;
    }

    if (appRuns <= 0 && shapeRuns <= 0 && openingRuns <= 0) {
        return 0;
    }
    ServerThread aiServer;
    OrvaneAppHarness app({.apiKeys = {{"openRouter", "sk-or-bench"}}, .aiServerBaseURL = aiServer.baseUrl()});
    if (shapeRuns > 0) {
        if (const int failed = shapes::report(app, aiServer, shapeRuns); failed != 0) {
            return failed;
        }
        std::fflush(stdout);
    }
    if (openingRuns > 0) {
        if (const int failed = opening::report(app, aiServer, openingRuns); failed != 0) {
            return failed;
        }
        std::fflush(stdout);
    }
    for (const bool panelOpen : {true, false}) {
        if (appRuns <= 0) {
            break;
        }
        std::vector<double> process;
        std::vector<double> mainThread;
        std::vector<double> serverThread;
        for (int run = 0; run < appRuns; ++run) {
            const auto cost = streamThroughApplication(app, aiServer, panelOpen, run);
            if (!cost) {
                std::fprintf(stderr, "the application did not finish the answer\n");
                return 1;
            }
            process.push_back(cost->process);
            mainThread.push_back(cost->mainThread);
            serverThread.push_back(cost->server);
        }
        std::printf("application, 32 KB in 400 pieces over 4 s, panel %s: process CPU median %.3f s (%.3f–%.3f s), "
                    "main thread %.3f s, over %d answers; the server's thread %.3f s apart\n",
                    panelOpen ? "open on the result" : "compact", median(process),
                    *std::min_element(process.begin(), process.end()),
                    *std::max_element(process.begin(), process.end()), median(mainThread), appRuns,
                    median(serverThread));
    }
    return 0;
}
