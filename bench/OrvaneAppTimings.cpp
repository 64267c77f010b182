// Whole-process timings of the application on a private X server with openbox:
// - the built `orvane` program executed in a fresh home, from its exec to the panel's window
//   mapped (the frame openbox maps for it), on a first run (the setup window opens too) and on
//   a configured home (setup done, an API key, 500 history items), with the steps the program
//   traces when ORVANE_STARTUP_TRACE names a file: Qt, the platform, the runtime with its
//   keyring reads, the shell, the panel window, the history and the desktop entries;
// then, started in process as `orvane` starts it (the tests' harness: the Linux bundle, the
// wiring, the shell's launch, a home of its own, a loopback AI server):
// - start to the first compact placement, with an empty history and with 500 items;
// - what an idle application holds and does: its proportional memory (PSS, from
//   /proc/self/smaps_rollup) and its wake-ups and CPU time while nothing happens;
// - from the last streamed piece of an answer leaving the loopback server to the panel starting
//   to expand on the result (and to its expanded state).
// With --against-floor N it instead starts the program (a configured home) and the floor program
// of bench/floor-program.cpp alternately, N times each, from exec to each one's first window
// mapped, and prints the steps each traced, the floor's beside the program's (with --also,
// another build of the program takes its turn too), and with --heap-results N it instead measures the program's heap (Private_Dirty of its
// /proc/PID/smaps_rollup) at rest and after 1, 10 and N double copies answered over HTTPS by a
// loopback provider, over --heap-runs runs (3), each result left 4 s to open the panel and
// compact it again; each answer is 4 KB in 50 pieces 5 ms apart, or with --heap-answer-kb 32 a
// 32 KB answer of paragraphs and lists in 400 pieces 10 ms apart; --heap-program PATH measures another build of the program, and
// --heap-wrapper "COMMAND ARGS" runs it behind a profiler (heaptrack), and --heap-smaps FOLDER keeps
// the program's /proc/PID/smaps at rest, after 1 and 10 results and after all, for a breakdown by mapping
// (run-R-rest.smaps, run-R-one.smaps, run-R-ten.smaps, run-R-after.smaps). With --stream-runs N it instead
// streams a 32 KB answer of each shape (prose, a long table, a long list) to the program as `main`
// starts it, with the panel open and compact, and counts with `perf stat` the process's CPU
// time, its mmap and munmap calls and its page faults over each stream; each --stream-program
// (the built one by default) takes its turn in every one of the N rounds. The heap and stream runs bind port 443
// and mount over /etc/hosts and /etc/ssl/certs in a mount namespace of the program's own, so they
// need root (as CI runs).
// Run by scripts/bench.sh; needs Xvfb, openbox and xdotool. Run inside a session bus with a
// Secret Service (tests/support/with-secret-service.sh), the program reads a real keyring;
// without one its keyring reads fail at once.
//
//   OrvaneAppTimings [--execs N] [--starts N] [--answers N] [--idle-seconds S]
//   OrvaneAppTimings --against-floor N [--also PROGRAM]...
//   OrvaneAppTimings --heap-results N [--heap-runs R] [--heap-answer-kb 4|32] [--heap-program PATH]
//                    [--heap-wrapper "COMMAND ARGS"] [--heap-smaps FOLDER]
//   OrvaneAppTimings --stream-runs N [--stream-program PATH]...
#include "KeyringClock.h"
#include "IdleWakeups.h"
#include "PrivateXApplication.h"
#include "FreshHomeEnvironment.h"
#include "ScopedEnvironment.h"
#include "OrvaneAppHarness.h"
#include "AnswerShapes.h"
#include "TimingSamples.h"

#include "App/AppRuntime.h"
#include "DoubleCopyKit/CopyMetadata.h"
#include "OrvaneCore/FileOrvaneHistoryStore.h"
#include "OrvaneCore/OrvaneGenerationMetadata.h"
#include "OrvaneCore/OrvaneHistoryItem.h"
#include "OrvaneCore/OrvaneOutput.h"
#include "OrvaneCore/SummaryPromptPreferences.h"
#include "Services/AppPreferencesStore.h"
#include "Services/OrvaneHistoryLocation.h"
#include "Support/Date.h"
#include "Support/Subscription.h"
#include "Support/Uuid.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "linux/JsonFileUserDefaults.h"
#include "linux/secrets/LibsecretKeychain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <sstream>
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

// One figure of a process's smaps_rollup ("Pss:", "Private_Dirty:") in MiB, or -1.
double processMemoryFigureMiB(pid_t process, const std::string& field)
{
    std::ifstream rollup("/proc/" + std::to_string(process) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::strtod(line.c_str() + field.size(), nullptr) / 1024.0;
        }
    }
    return -1;
}

double proportionalMemoryMiB()
{
    return processMemoryFigureMiB(getpid(), "Pss:");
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
QCoro::Task<> noteWhenServed(LoopbackHttpServer* server, std::size_t count, const QElapsedTimer* clock,
                             qint64* servedAt)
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

// Now, as the program's start trace writes it: CLOCK_MONOTONIC nanoseconds.
std::int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The top-level windows mapped on an X display. With a window manager a client window is mapped
// inside the frame it was reparented into, and the frame's mapping on the root window is when
// it shows: that is the moment taken, named by the client window. The panel is the window whose
// first window type is a notification.
class TopLevelMaps {
public:
    struct Mapped {
        std::int64_t at = 0;
        bool isPanel = false;
    };

    explicit TopLevelMaps(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr))
    {
        if (xcb_connection_has_error(connection_)) {
            throw std::runtime_error("cannot connect to " + display);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        windowType_ = atom("_NET_WM_WINDOW_TYPE");
        notificationType_ = atom("_NET_WM_WINDOW_TYPE_NOTIFICATION");
        xcb_flush(connection_);
    }
    ~TopLevelMaps() { xcb_disconnect(connection_); }
    TopLevelMaps(const TopLevelMaps&) = delete;
    TopLevelMaps& operator=(const TopLevelMaps&) = delete;

    enum class Until { timeout, panel, anyWindow };

    // The windows mapped until `timeout` has passed, or only until the panel or the first window is.
    std::vector<Mapped> watch(std::chrono::milliseconds timeout, Until until)
    {
        std::vector<Mapped> mapped;
        const std::int64_t deadline = monotonicNanoseconds() + timeout.count() * 1'000'000;
        while (monotonicNanoseconds() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const std::int64_t at = monotonicNanoseconds();
                const std::uint8_t type = event->response_type & 0x7f;
                if (type == XCB_REPARENT_NOTIFY) {
                    const auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
                    clientOfFrame_[reparent->parent] = reparent->window;
                } else if (type == XCB_MAP_NOTIFY) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    const auto client = clientOfFrame_.find(map->window);
                    mapped.push_back({at, isPanel(client != clientOfFrame_.end() ? client->second : map->window)});
                }
                std::free(event);
                if (!mapped.empty()
                    && (until == Until::anyWindow || (until == Until::panel && mapped.back().isPanel))) {
                    return mapped;
                }
            }
            pollfd descriptor{.fd = xcb_get_file_descriptor(connection_), .events = POLLIN, .revents = 0};
            poll(&descriptor, 1, 5);
        }
        return mapped;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return value;
    }

    bool isPanel(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, windowType_, XCB_ATOM_ATOM, 0, 1), nullptr);
        bool panel = false;
        if (reply && xcb_get_property_value_length(reply) >= 4) {
            panel = *static_cast<xcb_atom_t*>(xcb_get_property_value(reply)) == notificationType_;
        }
        std::free(reply);
        return panel;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t windowType_ = XCB_NONE;
    xcb_atom_t notificationType_ = XCB_NONE;
    std::map<xcb_window_t, xcb_window_t> clientOfFrame_;
};

// One start of the program, in milliseconds from its exec: its panel mapped, the first other
// window mapped (the setup window on a first run), and each step it traced, by name (a step traced
// more than once adds up) with when it first began and how long it took.
struct ProgramStart {
    double panelMapped = 0;
    std::optional<double> otherWindowMapped;
    double main = 0;
    std::map<std::string, double> stepBegins;
    std::map<std::string, double> stepDurations;
    std::map<std::string, double> marks;
};

void readTrace(const std::filesystem::path& file, std::int64_t exec, ProgramStart& start)
{
    std::ifstream trace(file);
    std::map<std::string, std::int64_t> open;
    std::string line;
    while (std::getline(trace, line)) {
        std::istringstream fields(line);
        std::int64_t at = 0;
        std::string kind;
        std::string name;
        fields >> at >> kind;
        std::getline(fields >> std::ws, name);
        const double sinceExec = static_cast<double>(at - exec) / 1e6;
        if (kind == "mark") {
            start.marks.emplace(name, sinceExec);
        } else if (kind == "begin") {
            open[name] = at;
            start.stepBegins.emplace(name, sinceExec);
        } else if (kind == "end" && open.contains(name)) {
            start.stepDurations[name] += static_cast<double>(at - open[name]) / 1e6;
            open.erase(name);
        }
    }
    start.main = start.marks.contains("main") ? start.marks["main"] : 0;
}

// Runs the built program once in a fresh home that `prepare` fills, until a second after its
// panel was mapped (so the steps and windows put off until after the first frame count too).
std::optional<ProgramStart> startProgram(XvfbServer& server, const std::string& sessionBus,
                                         const std::function<void()>& prepare,
                                         const std::string& program = ORVANE_PROGRAM)
{
    QTemporaryDir folder;
    // The runtime folder on a tmpfs, as a desktop session's is (syncing a file there costs nothing).
    QTemporaryDir runtimeFolder(std::filesystem::exists("/dev/shm") ? QStringLiteral("/dev/shm/orvane-run-XXXXXX")
                                                                    : QDir::tempPath() + "/orvane-run-XXXXXX");
    const std::filesystem::path root(folder.path().toStdString());
    const std::filesystem::path runtime(runtimeFolder.path().toStdString());
    const std::filesystem::path home = root / "home";
    const std::filesystem::path trace = root / "start.trace";
    std::map<std::string, std::string> environment = freshHomeEnvironment(home, runtime);
    environment["ORVANE_STARTUP_TRACE"] = trace.string();
    environment["DBUS_SESSION_BUS_ADDRESS"] = sessionBus.empty() ? "disabled:" : sessionBus;
    ScopedEnvironment scoped(environment);
    if (prepare) {
        prepare();
    }

    TopLevelMaps maps(server.display());
    const std::int64_t exec = monotonicNanoseconds();
    const pid_t started = server.launch({program});
    std::vector<TopLevelMaps::Mapped> mapped = maps.watch(std::chrono::seconds(20), TopLevelMaps::Until::panel);
    if (mapped.empty() || !mapped.back().isPanel) {
        server.stop(started);
        return std::nullopt;
    }
    ProgramStart start;
    start.panelMapped = static_cast<double>(mapped.back().at - exec) / 1e6;
    const std::vector<TopLevelMaps::Mapped> later = maps.watch(std::chrono::seconds(1), TopLevelMaps::Until::timeout);
    server.stop(started);
    mapped.insert(mapped.end(), later.begin(), later.end());
    for (const TopLevelMaps::Mapped& window : mapped) {
        if (!window.isPanel) {
            start.otherWindowMapped = static_cast<double>(window.at - exec) / 1e6;
            break;
        }
    }
    readTrace(trace, exec, start);
    return start;
}

// The median of one figure over the starts that have it, or nullopt.
std::optional<double> medianOf(const std::vector<ProgramStart>& starts,
                               const std::function<std::optional<double>(const ProgramStart&)>& figure)
{
    std::vector<double> values;
    for (const ProgramStart& start : starts) {
        if (const auto value = figure(start)) {
            values.push_back(*value);
        }
    }
    return values.empty() ? std::nullopt : std::optional<double>(percentile(values, 0.5));
}

void reportProgramStarts(const char* title, const std::vector<ProgramStart>& starts)
{
    if (starts.empty()) {
        std::printf("%s: no start mapped its panel\n", title);
        return;
    }
    std::vector<double> panel;
    for (const ProgramStart& start : starts) {
        panel.push_back(start.panelMapped);
    }
    std::printf("%s, exec to the panel's window mapped over %zu starts: median %.1f ms (%.1f–%.1f ms)\n", title,
                panel.size(), percentile(panel, 0.5), percentile(panel, 0.0), percentile(panel, 1.0));
    if (const auto other = medianOf(starts, [](const ProgramStart& start) { return start.otherWindowMapped; })) {
        std::printf("  another window (the setup window) mapped: median %.1f ms\n", *other);
    }
    std::printf("  exec to main: median %.1f ms\n",
                *medianOf(starts, [](const ProgramStart& start) { return std::optional<double>(start.main); }));
    std::map<std::string, bool> names;
    for (const ProgramStart& start : starts) {
        for (const auto& [name, begin] : start.stepBegins) {
            names[name] = true;
        }
    }
    std::vector<std::pair<double, std::string>> ordered;
    for (const auto& [name, unused] : names) {
        ordered.emplace_back(*medianOf(starts,
                                       [&name](const ProgramStart& start) {
                                           const auto found = start.stepBegins.find(name);
                                           return found != start.stepBegins.end() ? std::optional<double>(found->second)
                                                                                  : std::nullopt;
                                       }),
                             name);
    }
    std::sort(ordered.begin(), ordered.end());
    for (const auto& [begin, name] : ordered) {
        const auto duration = medianOf(starts, [&name](const ProgramStart& start) {
            const auto found = start.stepDurations.find(name);
            return found != start.stepDurations.end() ? std::optional<double>(found->second) : std::nullopt;
        });
        std::printf("  %-16s begins at %6.1f ms, takes %5.1f ms%s\n", name.c_str(), begin, duration.value_or(0),
                    begin > percentile(panel, 0.5) ? " (after the panel)" : "");
    }
    std::set<std::string> markNames;
    for (const ProgramStart& start : starts) {
        for (const auto& [name, at] : start.marks) {
            markNames.insert(name);
        }
    }
    for (const std::string& name : markNames) {
        const auto at = medianOf(starts, [&name](const ProgramStart& start) {
            const auto found = start.marks.find(name);
            return found != start.marks.end() ? std::optional<double>(found->second) : std::nullopt;
        });
        std::printf("  mark %-11s at %6.1f ms\n", name.c_str(), *at);
    }
}

// One start of the floor program in a fresh home: its window mapped (as `panelMapped`), in
// milliseconds from its exec, and the steps it traced, or nullopt.
std::optional<ProgramStart> startFloorProgram(XvfbServer& server, const std::string& sessionBus)
{
    QTemporaryDir folder;
    QTemporaryDir runtimeFolder(std::filesystem::exists("/dev/shm") ? QStringLiteral("/dev/shm/floor-run-XXXXXX")
                                                                    : QDir::tempPath() + "/floor-run-XXXXXX");
    const std::filesystem::path root(folder.path().toStdString());
    const std::filesystem::path trace = root / "start.trace";
    std::map<std::string, std::string> environment =
        freshHomeEnvironment(root / "home", runtimeFolder.path().toStdString());
    environment["ORVANE_STARTUP_TRACE"] = trace.string();
    environment["DBUS_SESSION_BUS_ADDRESS"] = sessionBus.empty() ? "disabled:" : sessionBus;
    ScopedEnvironment scoped(environment);
    TopLevelMaps maps(server.display());
    const std::int64_t exec = monotonicNanoseconds();
    const pid_t program = server.launch({FLOOR_PROGRAM});
    const std::vector<TopLevelMaps::Mapped> mapped =
        maps.watch(std::chrono::seconds(20), TopLevelMaps::Until::anyWindow);
    server.stop(program);
    if (mapped.empty()) {
        return std::nullopt;
    }
    ProgramStart start;
    start.panelMapped = static_cast<double>(mapped.front().at - exec) / 1e6;
    readTrace(trace, exec, start);
    return start;
}

void reportStarts(const char* title, const std::vector<double>& starts)
{
    std::printf("  %s median %.1f ms (%.1f–%.1f ms)\n", title, percentile(starts, 0.5), percentile(starts, 0.0),
                percentile(starts, 1.0));
}

// The program (a configured home: setup done, an API key, no history) and the floor program
// started alternately, `count` times each: exec to the compact panel's window and to the floor's
// window mapped. Other builds of the program (`others`, such as one of an earlier commit) take
// their turn in each round, so that all are measured under the same load.
void reportAgainstFloor(int count, XvfbServer& server, const std::string& sessionBus,
                        const std::vector<std::string>& others)
{
    std::vector<ProgramStart> program;
    std::vector<ProgramStart> floor;
    std::vector<std::vector<ProgramStart>> otherPrograms(others.size());
    const auto configure = [] {
        JsonFileUserDefaults defaults(JsonFileUserDefaults::standardFile());
        AppPreferencesStore preferences(defaults);
        preferences.hasCompletedOnboarding.set(true);
        defaults.flush();
    };
    for (int run = 0; run < count; ++run) {
        if (auto start = startProgram(server, sessionBus, configure)) {
            program.push_back(std::move(*start));
        }
        if (auto start = startFloorProgram(server, sessionBus)) {
            floor.push_back(std::move(*start));
        }
        for (std::size_t other = 0; other < others.size(); ++other) {
            if (auto start = startProgram(server, sessionBus, configure, others[other])) {
                otherPrograms[other].push_back(std::move(*start));
            }
        }
    }
    if (program.empty() || floor.empty()) {
        std::printf("against the floor: a program's window was not mapped\n");
        return;
    }
    const auto panelTimes = [](const std::vector<ProgramStart>& starts) {
        std::vector<double> times;
        for (const ProgramStart& start : starts) {
            times.push_back(start.panelMapped);
        }
        return times;
    };
    std::printf("exec to the first window mapped, started alternately (%zu and %zu starts):\n", program.size(),
                floor.size());
    reportStarts("the program's compact panel:", panelTimes(program));
    reportStarts("the floor program's window: ", panelTimes(floor));
    std::printf("  ratio of the medians: %.2f\n",
                percentile(panelTimes(program), 0.5) / percentile(panelTimes(floor), 0.5));
    for (std::size_t other = 0; other < others.size(); ++other) {
        if (otherPrograms[other].empty()) {
            std::printf("  %s: its panel was not mapped\n", others[other].c_str());
            continue;
        }
        std::printf("  %s (%zu starts):\n", others[other].c_str(), otherPrograms[other].size());
        reportStarts("its compact panel:", panelTimes(otherPrograms[other]));
        std::printf("  ratio of the medians to the floor's: %.2f\n",
                    percentile(panelTimes(otherPrograms[other]), 0.5) / percentile(panelTimes(floor), 0.5));
    }
    reportProgramStarts("the program's steps", program);
    reportProgramStarts("the floor program's steps", floor);
    for (std::size_t other = 0; other < others.size(); ++other) {
        reportProgramStarts((others[other] + "'s steps").c_str(), otherPrograms[other]);
    }
}

// What the program needs to reach a chat-completions provider served here over HTTPS as if it
// were the real one: a hosts file that names loopback for the provider's host, a copy of the
// system's certificate folder that also trusts a self-signed certificate for that host, and the
// server's configuration with that certificate and its key. The program is run in a mount
// namespace of its own where the two files stand in for the system's (see `heapProgramCommand`).
struct LoopbackProviderTrust {
    QTemporaryDir folder;
    std::filesystem::path hosts;
    std::filesystem::path certificates;
    QSslConfiguration server;
};

std::unique_ptr<LoopbackProviderTrust> loopbackProviderTrust(const std::string& host)
{
    auto trust = std::make_unique<LoopbackProviderTrust>();
    const std::filesystem::path root(trust->folder.path().toStdString());
    const std::string certificate = (root / "provider.pem").string();
    const std::string key = (root / "provider-key.pem").string();
    QProcess make;
    make.start("openssl",
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                QString::fromStdString("/CN=" + host), "-addext", QString::fromStdString("subjectAltName=DNS:" + host),
                "-keyout", QString::fromStdString(key), "-out", QString::fromStdString(certificate)});
    if (!make.waitForFinished(60000) || make.exitCode() != 0) {
        throw std::runtime_error("openssl could not make the provider's certificate");
    }
    trust->hosts = root / "hosts";
    std::ofstream(trust->hosts) << "127.0.0.1 localhost\n127.0.0.1 " << host << "\n";
    trust->certificates = root / "certs";
    std::filesystem::copy("/etc/ssl/certs", trust->certificates,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    std::filesystem::copy_file(certificate, trust->certificates / "orvane-bench-provider.pem");
    QProcess hash;
    hash.start("openssl", {"x509", "-hash", "-noout", "-in", QString::fromStdString(certificate)});
    hash.waitForFinished();
    std::filesystem::create_symlink("orvane-bench-provider.pem",
                                    trust->certificates
                                        / (hash.readAllStandardOutput().trimmed().toStdString() + ".0"));

    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(QString::fromStdString(certificate));
    QFile keyFile(QString::fromStdString(key));
    if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the provider's certificate cannot be read");
    }
    trust->server = QSslConfiguration::defaultConfiguration();
    trust->server.setLocalCertificate(certificates.front());
    trust->server.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    return trust;
}

// The program run with the provider's host on loopback and its certificate trusted, behind
// `wrapper` (a profiler's command, or nothing). It is the same process (each step execs the
// next) unless a wrapper forks.
std::vector<std::string> heapProgramCommand(const LoopbackProviderTrust& trust, const std::vector<std::string>& wrapper,
                                            const std::string& program)
{
    std::vector<std::string> command{"unshare",
                                     "--mount",
                                     "sh",
                                     "-c",
                                     "mount --bind \"$1\" /etc/hosts && mount --bind \"$2\" /etc/ssl/certs && shift 2 "
                                     "&& exec \"$@\"",
                                     "sh",
                                     trust.hosts.string(),
                                     trust.certificates.string()};
    command.insert(command.end(), wrapper.begin(), wrapper.end());
    command.push_back(program);
    return command;
}

// Keeps a copy of the process's memory map with each mapping's figures, when `folder` names one.
void keepMemoryMap(pid_t process, const std::string& folder, int run, const char* moment)
{
    if (folder.empty()) {
        return;
    }
    std::filesystem::create_directories(folder);
    std::ifstream map("/proc/" + std::to_string(process) + "/smaps");
    std::ofstream(std::filesystem::path(folder) / ("run-" + std::to_string(run) + "-" + moment + ".smaps"))
        << map.rdbuf();
}

// A fresh home, in place while it lives, where setup is done and each unattended result closes
// itself after a second.
class ConfiguredHome {
public:
    explicit ConfiguredHome(const std::string& sessionBus)
        : runtimeFolder_(std::filesystem::exists("/dev/shm") ? QStringLiteral("/dev/shm/orvane-run-XXXXXX")
                                                             : QDir::tempPath() + "/orvane-run-XXXXXX"),
          environment_(environment(sessionBus))
    {
        JsonFileUserDefaults defaults(JsonFileUserDefaults::standardFile());
        AppPreferencesStore preferences(defaults);
        preferences.hasCompletedOnboarding.set(true);
        preferences.automaticallyClosesUnattendedResults.set(true);
        preferences.unattendedResultTimeout.set(1);
        defaults.flush();
    }

private:
    std::map<std::string, std::string> environment(const std::string& sessionBus) const
    {
        auto values = freshHomeEnvironment(std::filesystem::path(folder_.path().toStdString()) / "home",
                                           runtimeFolder_.path().toStdString());
        values["DBUS_SESSION_BUS_ADDRESS"] = sessionBus.empty() ? "disabled:" : sessionBus;
        return values;
    }

    QTemporaryDir folder_;
    QTemporaryDir runtimeFolder_;
    ScopedEnvironment environment_;
};

// Starts the program behind the loopback provider (see `heapProgramCommand`) and waits until its
// panel is mapped and settled, with the pointer away from it so that each result is unattended
// and closes itself. None when the panel did not show.
std::optional<pid_t> startBehindLoopbackProvider(XvfbServer& server, const LoopbackProviderTrust& trust,
                                                 const std::vector<std::string>& wrapper,
                                                 const std::string& programPath)
{
    TopLevelMaps maps(server.display());
    const pid_t program = server.launch(heapProgramCommand(trust, wrapper, programPath));
    const std::vector<TopLevelMaps::Mapped> mapped = maps.watch(std::chrono::seconds(60), TopLevelMaps::Until::panel);
    if (mapped.empty() || !mapped.back().isPanel) {
        std::fprintf(stderr, "the program's panel was not mapped\n");
        server.stop(program);
        return std::nullopt;
    }
    server.run({"xdotool", "mousemove", "0", "1079"});
    runEventsFor(3000);
    return program;
}

// Has the loopback provider answer every chat-completions request with `answer()`, counting
// them in `answered`, and every other request with 404.
void answerChatCompletions(LoopbackHttpServer& provider, std::size_t& answered,
                           std::function<LoopbackResponse()> answer)
{
    provider.setHandler([&answered, answer = std::move(answer)](const LoopbackRecordedRequest& request) {
        if (request.target.find("/chat/completions") == std::string::npos) {
            LoopbackResponse missing{.status = 404};
            missing.send("not here");
            return missing;
        }
        ++answered;
        return answer();
    });
}

struct HeapRun {
    double atRest = -1;
    double afterOne = -1;
    double afterTen = -1;
    double after = -1;
};

// One run of the program (a configured home: setup done, an API key, results closing themselves
// after a second) against the loopback HTTPS provider: its heap (Private_Dirty) at rest, then
// after each of `results` double copies made by a copying program with Control held, each
// answered with a stream of `answerKiB` (4: 50 pieces 5 ms apart; 32: 400 pieces 10 ms apart)
// that opens the panel, which compacts again on its own.
std::optional<HeapRun> heapRun(int results, int answerKiB, XvfbServer& server, const std::string& sessionBus,
                               const LoopbackProviderTrust& trust, const std::vector<std::string>& wrapper,
                               const std::string& programPath, const std::string& smapsFolder, int runNumber)
{
    LoopbackHttpServer provider(trust.server, 443);
    std::vector<std::string> pieces;
    std::chrono::milliseconds spacing(5);
    if (answerKiB == 32) {
        pieces = answerShapes::inPieces(answerShapes::prose());
        spacing = std::chrono::milliseconds(10);
    } else {
        for (int piece = 0; piece < 50; ++piece) {
            pieces.push_back("A sentence of the answer, **with** some `code` and a [link](https://example.org). ");
        }
    }
    std::size_t answered = 0;
    answerChatCompletions(provider, answered,
                          [&] { return OrvaneAppHarness::chatCompletionStream(pieces, spacing); });

    const ConfiguredHome home(sessionBus);
    const std::optional<pid_t> started = startBehindLoopbackProvider(server, trust, wrapper, programPath);
    if (!started) {
        return std::nullopt;
    }
    const pid_t program = *started;
    HeapRun run;
    run.atRest = processMemoryFigureMiB(program, "Private_Dirty:");
    keepMemoryMap(program, smapsFolder, runNumber, "rest");
    for (int result = 0; result < results; ++result) {
        server.run({"xdotool", "keydown", "ctrl"});
        const pid_t copier =
            server.launch({CLIPBOARD_OWNER_PROGRAM, "--copies", "2", "--gap-ms", "150", "--type",
                           "UTF8_STRING=Result " + std::to_string(result)
                               + ": a paragraph copied twice, to be summarized while the heap is read."});
        const bool served = QCoro::waitFor(provider.waitUntil(
            [&] { return answered > static_cast<std::size_t>(result) && provider.openConnectionCount() == 0; },
            std::chrono::seconds(20)));
        server.run({"xdotool", "keyup", "ctrl"});
        server.stop(copier);
        if (!served) {
            std::fprintf(stderr, "result %d: no answer was asked for and served\n", result);
            server.stop(program);
            return std::nullopt;
        }
        // The panel shows the result, waits a second unattended, compacts and settles.
        runEventsFor(4000);
        if (result == 0) {
            run.afterOne = processMemoryFigureMiB(program, "Private_Dirty:");
            keepMemoryMap(program, smapsFolder, runNumber, "one");
        }
        if (result == 9) {
            run.afterTen = processMemoryFigureMiB(program, "Private_Dirty:");
            keepMemoryMap(program, smapsFolder, runNumber, "ten");
        }
    }
    runEventsFor(2000);
    run.after = processMemoryFigureMiB(program, "Private_Dirty:");
    keepMemoryMap(program, smapsFolder, runNumber, "after");
    server.stop(program);
    return run;
}

// The program's heap at rest and after 1, 10 and `results` results of an answer of `answerKiB`
// each, over `runs` runs: the median and the spread of each figure, and of the growth.
int reportHeapAfterResults(int results, int answerKiB, int runs, XvfbServer& server, const std::string& sessionBus,
                           const std::vector<std::string>& wrapper, const std::string& program,
                           const std::string& smapsFolder)
{
    if (!sessionBus.empty()) {
        const ScopedEnvironment onTheBus({{"DBUS_SESSION_BUS_ADDRESS", sessionBus}});
        LibsecretKeychain keychain(AppRuntime::keychainService, keyringClock());
        QCoro::waitFor(keychain.saveCredential("sk-or-bench", "openRouter"));
    }
    const std::unique_ptr<LoopbackProviderTrust> trust = loopbackProviderTrust("openrouter.ai");
    // The pages of a program linked a moment ago are dirty in the page cache until they are
    // written back, and the kernel counts them in the process's Private_Dirty (some MiB at rest
    // that vanish during the run): write them back first.
    ::sync();
    std::vector<double> atRest;
    std::vector<double> afterOne;
    std::vector<double> afterTen;
    std::vector<double> after;
    std::vector<double> growthAfterOne;
    std::vector<double> growthAfterTen;
    std::vector<double> growth;
    for (int run = 0; run < runs; ++run) {
        const auto measured =
            heapRun(results, answerKiB, server, sessionBus, *trust, wrapper, program, smapsFolder, run + 1);
        if (!measured) {
            return 1;
        }
        std::printf("run %d: heap (Private_Dirty) at rest %.2f MiB", run + 1, measured->atRest);
        if (results >= 1) {
            std::printf("; after 1 result %+.2f MiB", measured->afterOne - measured->atRest);
        }
        if (results >= 10) {
            std::printf("; after 10 %+.2f MiB", measured->afterTen - measured->atRest);
        }
        std::printf("; after %d %+.2f MiB\n", results, measured->after - measured->atRest);
        std::fflush(stdout);
        atRest.push_back(measured->atRest);
        afterOne.push_back(measured->afterOne);
        afterTen.push_back(measured->afterTen);
        after.push_back(measured->after);
        growthAfterOne.push_back(measured->afterOne - measured->atRest);
        growthAfterTen.push_back(measured->afterTen - measured->atRest);
        growth.push_back(measured->after - measured->atRest);
    }
    const auto row = [](const char* name, std::vector<double>& values) {
        std::printf("  %-24s median %.2f MiB (%.2f–%.2f)\n", name, percentile(values, 0.5), percentile(values, 0.0),
                    percentile(values, 1.0));
    };
    std::printf("the program against a loopback HTTPS provider, %d runs of %d results of %d KB answers:\n", runs,
                results, answerKiB);
    // A figure after 1 or 10 results only where the run reached it.
    row("at rest", atRest);
    if (results >= 1) {
        row("after 1 result", afterOne);
    }
    if (results >= 10) {
        row("after 10 results", afterTen);
    }
    row("after all results", after);
    if (results >= 1) {
        row("growth after 1", growthAfterOne);
    }
    if (results >= 10) {
        row("growth after 10", growthAfterTen);
    }
    row("growth after all", growth);
    return 0;
}

// What `perf stat` counted for the program over one window.
struct StreamCost {
    double taskClockMs = -1;
    double mmaps = -1;
    double munmaps = -1;
    double pageFaults = -1;
};

// Counts the process's CPU time (every thread's), its mmap and munmap calls and its page faults
// from its start until `stop`.
class PerfCounting {
public:
    explicit PerfCounting(pid_t process)
    {
        perf_.start("perf", {"stat", "-x", ",", "-p", QString::number(process), "-e",
                             "task-clock,syscalls:sys_enter_mmap,syscalls:sys_enter_munmap,page-faults"});
        perf_.waitForStarted();
        // perf reads the process's threads and opens its counters before it counts.
        runEventsFor(100);
    }

    StreamCost stop()
    {
        ::kill(static_cast<pid_t>(perf_.processId()), SIGINT);
        perf_.waitForFinished(10000);
        StreamCost cost;
        for (const QByteArray& line : perf_.readAllStandardError().split('\n')) {
            const QList<QByteArray> fields = line.split(',');
            if (fields.size() < 3) {
                continue;
            }
            const double value = fields[0].toDouble();
            const QByteArray event = fields[2];
            if (event.startsWith("task-clock")) {
                cost.taskClockMs = value;
            } else if (event == "syscalls:sys_enter_mmap") {
                cost.mmaps = value;
            } else if (event == "syscalls:sys_enter_munmap") {
                cost.munmaps = value;
            } else if (event == "page-faults") {
                cost.pageFaults = value;
            }
        }
        return cost;
    }

private:
    QProcess perf_;
};

struct StreamRow {
    std::string name;
    std::vector<StreamCost> costs;
};

// One answer of `text` streamed to the program as a person gets it: a double copy made with
// Control held, answered 1 s later in 400 pieces 10 ms apart. With the panel open, the person
// opens it with the shortcut on the waiting result and the window runs to 1.5 s after the last
// piece, then closes it again; compact, the window ends at the last piece and the finished result
// opens the panel, which closes itself.
std::optional<StreamCost> streamOnce(XvfbServer& server, pid_t program, LoopbackHttpServer& provider,
                                     std::size_t& answered, std::vector<std::string>& pieces, const std::string& text,
                                     bool panelOpen)
{
    pieces = answerShapes::inPieces(text);
    const std::size_t before = answered;
    server.run({"xdotool", "keydown", "ctrl"});
    const pid_t copier = server.launch({CLIPBOARD_OWNER_PROGRAM, "--copies", "2", "--gap-ms", "150", "--type",
                                        "UTF8_STRING=A paragraph copied twice, to be summarized while the stream is "
                                        "timed."});
    const bool asked = QCoro::waitFor(provider.waitUntil([&] { return answered > before; }, std::chrono::seconds(20)));
    server.run({"xdotool", "keyup", "ctrl"});
    server.stop(copier);
    if (!asked) {
        std::fprintf(stderr, "no answer was asked for\n");
        return std::nullopt;
    }
    PerfCounting counting(program);
    if (panelOpen) {
        server.run({"xdotool", "key", "ctrl+alt+space"});
    }
    const bool served = QCoro::waitFor(
        provider.waitUntil([&] { return provider.openConnectionCount() == 0; }, std::chrono::seconds(30)));
    if (panelOpen) {
        runEventsFor(1500);
    }
    const StreamCost cost = counting.stop();
    if (!served) {
        std::fprintf(stderr, "the answer was not served\n");
        return std::nullopt;
    }
    if (panelOpen) {
        server.run({"xdotool", "key", "ctrl+alt+space"});
        runEventsFor(2000);
    } else {
        runEventsFor(4000);
    }
    return cost;
}

// The program as `main` starts it, streaming each shape of answer with the panel open and
// compact, `runs` rounds, each program of `programs` taking its turn in every round.
int reportStreams(int runs, XvfbServer& server, const std::string& sessionBus, const std::vector<std::string>& programs)
{
    if (!sessionBus.empty()) {
        const ScopedEnvironment onTheBus({{"DBUS_SESSION_BUS_ADDRESS", sessionBus}});
        LibsecretKeychain keychain(AppRuntime::keychainService, keyringClock());
        QCoro::waitFor(keychain.saveCredential("sk-or-bench", "openRouter"));
    }
    const std::unique_ptr<LoopbackProviderTrust> trust = loopbackProviderTrust("openrouter.ai");
    const std::pair<const char*, std::string> shapes[] = {
        {"prose", answerShapes::prose()}, {"table", answerShapes::table()}, {"list", answerShapes::list()}};
    std::map<std::string, std::vector<StreamRow>> rowsByProgram;
    for (int run = 0; run < runs; ++run) {
        for (const std::string& programPath : programs) {
            LoopbackHttpServer provider(trust->server, 443);
            std::size_t answered = 0;
            std::vector<std::string> pieces;
            answerChatCompletions(provider, answered, [&] {
                return OrvaneAppHarness::chatCompletionStream(pieces, std::chrono::milliseconds(10),
                                                              std::chrono::milliseconds(1000));
            });
            const ConfiguredHome home(sessionBus);
            const std::optional<pid_t> program = startBehindLoopbackProvider(server, *trust, {}, programPath);
            if (!program) {
                return 1;
            }
            auto& rows = rowsByProgram[programPath];
            std::size_t row = 0;
            for (const auto& [shape, text] : shapes) {
                for (const bool panelOpen : {true, false}) {
                    const auto cost = streamOnce(server, *program, provider, answered, pieces, text, panelOpen);
                    if (!cost) {
                        server.stop(*program);
                        return 1;
                    }
                    if (rows.size() <= row) {
                        rows.push_back({std::string(shape) + (panelOpen ? ", panel open" : ", panel compact"), {}});
                    }
                    rows[row++].costs.push_back(*cost);
                }
            }
            server.stop(*program);
        }
    }
    std::printf("the program as main starts it, against a loopback HTTPS provider: a 32 KB answer in 400 pieces 10 ms "
                "apart; open: from the request to 1.5 s after the last piece, compact: to the last piece; %d runs, "
                "median (min–max)\n",
                runs);
    for (const std::string& programPath : programs) {
        std::printf("%s\n", programPath.c_str());
        for (auto& row : rowsByProgram[programPath]) {
            const auto figure = [&row](double StreamCost::*field) {
                std::vector<double> values;
                for (const auto& cost : row.costs) {
                    values.push_back(cost.*field);
                }
                return std::array<double, 3>{percentile(values, 0.5), percentile(values, 0.0), percentile(values, 1.0)};
            };
            const auto cpu = figure(&StreamCost::taskClockMs);
            const auto mmaps = figure(&StreamCost::mmaps);
            const auto munmaps = figure(&StreamCost::munmaps);
            const auto faults = figure(&StreamCost::pageFaults);
            std::printf("  %-22s CPU %.0f ms (%.0f–%.0f); mmap %.0f (%.0f–%.0f), munmap %.0f (%.0f–%.0f), page faults "
                        "%.0f (%.0f–%.0f)\n",
                        row.name.c_str(), cpu[0], cpu[1], cpu[2], mmaps[0], mmaps[1], mmaps[2], munmaps[0], munmaps[1],
                        munmaps[2], faults[0], faults[1], faults[2]);
        }
    }
    return 0;
}

std::vector<ProgramStart> programStarts(int count, XvfbServer& server, const std::string& sessionBus,
                                        const std::function<void()>& prepare)
{
    std::vector<ProgramStart> starts;
    for (int run = 0; run < count; ++run) {
        if (auto start = startProgram(server, sessionBus, prepare)) {
            starts.push_back(std::move(*start));
        } else {
            std::fprintf(stderr, "start %d: the panel's window was not mapped\n", run);
        }
    }
    return starts;
}
} // namespace

int main(int argc, char** argv)
{
    int execs = 9;
    int starts = 15;
    int answers = 15;
    int idleSeconds = 20;
    int againstFloor = 0;
    std::vector<std::string> otherPrograms;
    int heapResults = -1;
    int heapRuns = 3;
    int heapAnswerKiB = 4;
    std::vector<std::string> heapWrapper;
    std::string heapProgram = ORVANE_PROGRAM;
    std::string heapSmaps;
    int streamRuns = 0;
    std::vector<std::string> streamPrograms;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--execs") == 0) {
            execs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--starts") == 0) {
            starts = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--answers") == 0) {
            answers = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--idle-seconds") == 0) {
            idleSeconds = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--against-floor") == 0) {
            againstFloor = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--also") == 0) {
            otherPrograms.emplace_back(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--heap-results") == 0) {
            heapResults = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--heap-runs") == 0) {
            heapRuns = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--heap-answer-kb") == 0) {
            heapAnswerKiB = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--heap-program") == 0) {
            heapProgram = argv[i + 1];
        } else if (std::strcmp(argv[i], "--stream-runs") == 0) {
            streamRuns = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--stream-program") == 0) {
            streamPrograms.emplace_back(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--heap-smaps") == 0) {
            heapSmaps = argv[i + 1];
        } else if (std::strcmp(argv[i], "--heap-wrapper") == 0) {
            std::istringstream words(argv[i + 1]);
            for (std::string word; words >> word;) {
                heapWrapper.push_back(word);
            }
        }
    }

    // The program gets the session bus the timings were started in; the application started in
    // process gets none.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string sessionBus = bus != nullptr ? bus : "";
    PrivateXApplication session(argc, argv);
    if (againstFloor > 0) {
        reportAgainstFloor(againstFloor, session.server(), sessionBus, otherPrograms);
        return 0;
    }
    if (streamRuns > 0) {
        if (streamPrograms.empty()) {
            streamPrograms.emplace_back(ORVANE_PROGRAM);
        }
        return reportStreams(streamRuns, session.server(), sessionBus, streamPrograms);
    }
    if (heapResults >= 0) {
        if (heapAnswerKiB != 4 && heapAnswerKiB != 32) {
            std::fprintf(stderr, "--heap-answer-kb takes 4 or 32\n");
            return 2;
        }
        return reportHeapAfterResults(heapResults, heapAnswerKiB, heapRuns, session.server(), sessionBus, heapWrapper,
                                      heapProgram, heapSmaps);
    }
    QTemporaryDir folder;
    const std::filesystem::path history = fullHistory(folder);

    if (execs > 0) {
        const std::vector<ProgramStart> firstRuns = programStarts(execs, session.server(), sessionBus, {});
        if (!sessionBus.empty()) {
            const ScopedEnvironment onTheBus({{"DBUS_SESSION_BUS_ADDRESS", sessionBus}});
            LibsecretKeychain keychain(AppRuntime::keychainService, keyringClock());
            QCoro::waitFor(keychain.saveCredential("sk-or-bench", "openRouter"));
        }
        const std::vector<ProgramStart> configuredRuns = programStarts(execs, session.server(), sessionBus, [&history] {
            JsonFileUserDefaults defaults(JsonFileUserDefaults::standardFile());
            AppPreferencesStore preferences(defaults);
            preferences.hasCompletedOnboarding.set(true);
            defaults.flush();
            const std::filesystem::path folder = OrvaneHistoryLocation::defaultDirectory();
            std::filesystem::create_directories(folder.parent_path());
            std::filesystem::copy(history, folder, std::filesystem::copy_options::recursive);
        });
        std::printf("the program %s the session's keyring\n", sessionBus.empty() ? "without" : "with");
        reportProgramStarts("first run (setup window)", firstRuns);
        reportProgramStarts("configured home (API key, 500 history items)", configuredRuns);
        std::fflush(stdout);
    }
    if (starts <= 0 && answers <= 0) {
        return 0;
    }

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
    const std::vector<double> fullStarts = startTimes(starts, history);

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
    std::printf(
        "start to first compact placement over %zu starts, %zu history items: median %.1f ms, slowest %.1f ms\n",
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
