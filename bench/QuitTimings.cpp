// Whole-process timings of quitting, from SIGTERM to the process's end (waitpid), on a private X
// server with openbox:
// - the built `orvane` program in a configured home (setup done), its panel compact and idle,
//   signalled a second after its event loop started;
// - this program run again as a child that starts the application as `orvane` does (the tests'
//   harness: the Linux bundle with its termination handler, the wiring, the shell's launch) and
//   runs its event loop: idle, and with a double copy's answer streaming from a loopback server
//   (an answer of 200 pieces 50 ms apart, signalled after its first pieces arrived).
// The goal: the process ends within 0.3 s when nothing is being written.
//
//   QuitTimings [--runs N]
#include "OrvaneAppHarness.h"
#include "FreshHomeEnvironment.h"
#include "ScopedEnvironment.h"
#include "TimingSamples.h"
#include "XvfbServer.h"

#include "App/AppRuntime.h"
#include "linux/IdleThreadPool.h"
#include "linux/x11/X11PaintTransfer.h"

#include <QApplication>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr auto childOption = "--child";

// Waits up to 30 s for `ready`; false when it did not come or the process ended first.
bool waitFor(pid_t process, const std::function<bool()>& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) {
            return true;
        }
        if (::waitpid(process, nullptr, WNOHANG) == process) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// SIGTERM to the process's end, in milliseconds; nothing when it did not end with status 0 in 10 s.
std::optional<double> quit(pid_t process)
{
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(process, SIGTERM);
    const auto deadline = signalled + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(process, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(process, SIGKILL);
            ::waitpid(process, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - signalled).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::optional<double>(elapsed) : std::nullopt;
}

// The environment of a fresh home with setup done, its folders made.
std::map<std::string, std::string> configuredHome(const std::filesystem::path& root)
{
    const std::filesystem::path home = root / "home";
    std::map<std::string, std::string> environment = freshHomeEnvironment(home, root / "runtime");
    environment["ORVANE_STARTUP_TRACE"] = (root / "start.trace").string();
    std::filesystem::create_directories(home / ".config" / "org.orvane.Orvane");
    std::ofstream(home / ".config" / "org.orvane.Orvane" / "defaults.json")
        << R"({"orvane.onboarding.completed": true})";
    return environment;
}

// A fresh home with setup done, as the environment of the processes started while it lives.
class ConfiguredHome {
public:
    ConfiguredHome() : root_(folder_.path().toStdString()), environment_(configuredHome(root_)) {}

    std::filesystem::path file(const std::string& name) const { return root_ / name; }

    // Whether the program's start trace has reached its event loop.
    bool eventLoopStarted() const
    {
        std::ifstream trace(file("start.trace"));
        std::string line;
        while (std::getline(trace, line)) {
            if (line.ends_with(" mark event loop")) {
                return true;
            }
        }
        return false;
    }

private:
    QTemporaryDir folder_;
    std::filesystem::path root_;
    ScopedEnvironment environment_;
};

// The built program, idle a second after its event loop started.
std::optional<double> quitIdleProgram(XvfbServer& server)
{
    ConfiguredHome home;
    const pid_t program = server.launch({ORVANE_PROGRAM});
    if (!waitFor(program, [&home] { return home.eventLoopStarted(); })) {
        server.stop(program);
        return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::optional<double> elapsed = quit(program);
    server.stop(program);
    return elapsed;
}

// This program as a child running the application, idle or with an answer streaming; the child
// makes the file `ready` once it is there.
std::optional<double> quitChild(XvfbServer& server, const char* self, bool streaming)
{
    ConfiguredHome home;
    const std::string ready = home.file("ready").string();
    const pid_t child = server.launch({self, childOption, streaming ? "streaming" : "idle", ready});
    if (!waitFor(child, [&ready] { return std::filesystem::exists(ready); })) {
        server.stop(child);
        return std::nullopt;
    }
    const std::optional<double> elapsed = quit(child);
    server.stop(child);
    return elapsed;
}

// The child: the application in this process, as `orvane` runs it, until SIGTERM ends its loop.
int runChild(int argc, char** argv, bool streaming, const std::string& ready)
{
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    sendPaintsWithoutSharedMemory();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    keepIdlePoolThreads();
    OrvaneAppHarness app({.apiKeys = {{"openRouter", "sk-or-bench"}}});
    if (streaming) {
        app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream(
            std::vector<std::string>(200, "A piece of a long answer. "), std::chrono::milliseconds(50)));
        app.runtime().handleDoubleCopy(
            DoubleCopyEvent{.payload = CopiedPasteboardPayload{CopiedPasteboardPayload::Text{
                                "A paragraph copied twice, summarized while the process is told to end."}},
                            .sourceApplication = std::nullopt});
        QElapsedTimer waited;
        waited.start();
        while (app.requestedURLs().empty() && waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (app.requestedURLs().empty()) {
            return 1;
        }
    }
    runEventsFor(1000);
    std::ofstream{ready};
    return QApplication::exec();
}

void report(const char* name, const std::vector<double>& samples, int runs)
{
    if (samples.size() < static_cast<std::size_t>(runs)) {
        std::printf("%s: %zu of %d runs did not end with status 0 within 10 s\n", name, runs - samples.size(), runs);
    }
    if (!samples.empty()) {
        reportSamples(name, samples, "ms", "goal: within 300 ms");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], childOption) == 0) {
        return runChild(argc, argv, std::strcmp(argv[2], "streaming") == 0, argv[3]);
    }
    int runs = 10;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[i + 1]);
        }
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    XvfbServer server(XvfbServer::Options{.screen = "1920x1080x24", .windowManager = true});
    std::vector<double> program;
    std::vector<double> idle;
    std::vector<double> streaming;
    for (int run = 0; run < runs; ++run) {
        if (const auto elapsed = quitIdleProgram(server)) {
            program.push_back(*elapsed);
        }
        if (const auto elapsed = quitChild(server, argv[0], false)) {
            idle.push_back(*elapsed);
        }
        if (const auto elapsed = quitChild(server, argv[0], true)) {
            streaming.push_back(*elapsed);
        }
    }
    report("orvane, panel idle, SIGTERM to exit", program, runs);
    report("the application in process, panel idle, SIGTERM to exit", idle, runs);
    report("the application in process, an answer streaming, SIGTERM to exit", streaming, runs);
    return 0;
}
