#include "App/OrvaneServiceProvider.h"
#include "Services/OrvaneVersion.h"
#include "Services/PreparedContentLimits.h"
#include "linux/CompactHeapRelease.h"
#include "linux/desktop/DesktopNotifications.h"
#include "linux/IdleThreadPool.h"
#include "linux/LocalProcess.h"
#include "linux/LocalServicesChannel.h"
#include "linux/x11/X11InstanceGuard.h"
#include "linux/x11/X11PaintTransfer.h"
#include "linux/x11/XcbConnection.h"
#include "Support/StartupTrace.h"
#include "TarrowApp/TarrowLaunchSmoke.h"
#include "Wiring/OrvaneWiring.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr auto summarizeFilesOption = "--summarize-files";

// The files given, as the bytes given (names need not be UTF-8), each made absolute against the
// working folder unless it is already absolute or a "file:" URL (a name such as
// "Meeting 10:30.txt" is a relative path like any other).
struct GivenFiles {
    std::vector<std::string> files;
    // With --summarize-files: sent at once. Without it the files came from a desktop entry
    // ("Open With", or a double click a file manager remembers after one), and the panel only
    // offers to summarize them.
    bool summarizeAtOnce = false;

    // The request that hands them to the running instance. More files than the panel takes are
    // refused there with its own words before any is read: one past its limit is enough for
    // that, and keeps the request within the channel's size.
    std::vector<std::string> request() const
    {
        const auto carried = files.begin() + std::min<std::ptrdiff_t>(std::ssize(files), PreparedContentLimits::files + 1);
        std::vector<std::string> request;
        if (!summarizeAtOnce) {
            request.push_back(ServicesRequestChannel::offerFilesRequest);
        }
        request.insert(request.end(), files.begin(), carried);
        return request;
    }
};

GivenFiles givenFiles(int argc, char* argv[])
{
    GivenFiles given;
    bool after = false;
    char folder[PATH_MAX];
    const std::string workingFolder = ::getcwd(folder, sizeof folder) ? folder : "/";
    // Before --summarize-files (or without it) the files stand among the options, as a desktop
    // entry gives them ("orvane FILE…"); after it, every argument is a file.
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (!after) {
            if (argument == summarizeFilesOption) {
                after = true;
                given.summarizeAtOnce = true;
                continue;
            }
            if (argument.starts_with('-')) {
                continue;
            }
        }
        const bool absoluteOrURL = argument.starts_with('/') || argument.starts_with("file:");
        given.files.push_back(absoluteOrURL || argument.empty() ? argument : workingFolder + "/" + argument);
    }
    return given;
}

// A start that finds an instance running: what it asks of it, and how it reports the answer.
struct SecondStart {
    std::vector<std::string> request;
    bool bringsFiles = false;
    bool toggles = false;

    // The exit status for the instance's answer; none when no instance answered.
    std::optional<int> reportOutcome(const LocalServicesChannel::SendOutcome& outcome) const
    {
        switch (outcome.kind) {
        case LocalServicesChannel::SendOutcome::Kind::accepted:
            reportShown();
            return 0;
        case LocalServicesChannel::SendOutcome::Kind::refused:
            if (isUnknownToAnEarlierVersion(outcome.message)) {
                return fail("Orvane was updated",
                            "The running Orvane is an earlier version, which does not know this request. "
                            + std::string(restartAdvice));
            }
            // A show or toggle request is refused only by an instance that is quitting.
            return fail(bringsFiles ? "Orvane did not take the files" : "Orvane is quitting",
                        bringsFiles ? outcome.message : "Orvane is quitting; start it again once it has ended.");
        case LocalServicesChannel::SendOutcome::Kind::notAnswering:
            return fail("Orvane is not answering", "Orvane is running but not answering (its runtime folder is "
                                                       + LocalServicesChannel::defaultFolder().toStdString() + ").");
        case LocalServicesChannel::SendOutcome::Kind::noInstance:
            break;
        }
        return std::nullopt;
    }

    // To the instance that holds this display's guard: through its channel where this start
    // trusts the folder (files need it; a just-started instance may not listen yet), else a
    // show or toggle through the guard. Only an answer counts: a holder that answers neither is
    // not Orvane, or an earlier one.
    int handOverTo(X11InstanceGuard& guard, const std::string& display) const
    {
        const std::optional<std::string> unusable = LocalServicesChannel::unusableFolder();
        const bool throughGuard = unusable && !bringsFiles;
        const QDeadlineTimer answering(instanceStartMilliseconds);
        if (!guard.ask(throughGuard ? request.front() : X11InstanceGuard::confirmRequest)) {
            return fail("Orvane is not running", "Orvane ended while this start reached for it; start it again.");
        }
        if (!unusable) {
            do {
                if (const std::optional<int> exitCode = reportOutcome(LocalServicesChannel::send(request))) {
                    return *exitCode;
                }
                QThread::msleep(100);
            } while (!answering.hasExpired());
        }
        if (!guard.answered(answering) && !answersLate(guard)) {
            return unanswered(guard, display);
        }
        if (throughGuard) {
            reportShown();
            return 0;
        }
        // An Orvane answers, but not on the channel this start reaches.
        if (!bringsFiles) {
            if (guard.ask(request.front()) && guard.answered(QDeadlineTimer(instanceStartMilliseconds))) {
                reportShown();
                return 0;
            }
            return fail("Orvane is not answering", "The running Orvane did not answer.");
        }
        return fail("Orvane did not take the files",
                    (unusable ? *unusable : channelProblem(guard)) + " The files cannot be handed to the running Orvane.");
    }

    void reportShown() const
    {
        if (!bringsFiles && !toggles) {
            std::fprintf(stderr, "Orvane is already running; its panel is shown.\n");
        }
    }

    // Says why on the error output and, for a start from a menu or a file manager, where a person
    // sees it; the exit status.
    static int fail(const std::string& title, const std::string& message)
    {
        std::fprintf(stderr, "%s\n", message.c_str());
        DesktopNotifications::notify(QString::fromStdString(title), QString::fromStdString(message));
        return 1;
    }

    // How long an instance that holds the guard may take to listen and answer.
    static constexpr int instanceStartMilliseconds = 2000;
    // How long more an Orvane that holds it may take, busy starting on a loaded machine.
    static constexpr int orvaneStartMilliseconds = 10000;
    static constexpr const char* restartAdvice = "Quit Orvane and start it again to use this.";

private:
    // An earlier version takes a request word it does not know for a file's name, and finds no
    // files in it.
    bool isUnknownToAnEarlierVersion(const std::string& refusal) const
    {
        const std::string& word = request.front();
        const bool isWord = !word.empty() && !word.starts_with('/') && !word.starts_with("file:");
        return isWord && refusal == OrvaneServiceProvider::noFilesMessage;
    }

    // An Orvane busy starting answers once its event loop runs.
    static bool answersLate(X11InstanceGuard& guard)
    {
        const std::optional<pid_t> holder = guard.holderProcess();
        return holder && LocalProcess::runsThisProgram(*holder)
               && guard.answered(QDeadlineTimer(orvaneStartMilliseconds));
    }

    int unanswered(X11InstanceGuard& guard, const std::string& display) const
    {
        const std::optional<pid_t> holder = guard.holderProcess();
        if (holder && LocalProcess::runsThisProgram(*holder)) {
            return fail("Orvane was updated", "The running Orvane (" + LocalProcess::describe(*holder)
                                                  + ") is an earlier version, which does not answer this start. "
                                                  + restartAdvice);
        }
        return fail("Orvane cannot start",
                    "Orvane cannot start: its place on display " + display + " (the X selection "
                        + X11InstanceGuard::selectionName() + ") is held by "
                        + (holder ? LocalProcess::describe(*holder) : std::string("an X client that names no process"))
                        + ", which does not answer as Orvane.");
    }

    // Why the channel of an Orvane that answers through the guard does not answer this start.
    static std::string channelProblem(X11InstanceGuard& guard)
    {
        const std::string ours = LocalServicesChannel::defaultFolder().toStdString();
        const std::optional<std::string> theirs = guard.holderChannelFolder();
        if (theirs && theirs->empty()) {
            return "The running Orvane has no request channel: it could not open one when it started.";
        }
        if (theirs && *theirs != ours) {
            return "The running Orvane takes requests in " + shown(*theirs) + ", and this start looks in " + ours
                   + ": they were started with different runtime folders (XDG_RUNTIME_DIR).";
        }
        return "Orvane is running, but its request channel does not answer.";
    }

    // Another program's text, with what would not show as text replaced.
    static std::string shown(const std::string& text)
    {
        QString shownText = QString::fromUtf8(text.data(), qsizetype(text.size()));
        for (QChar& character : shownText) {
            if (character.category() == QChar::Other_Control || character.category() == QChar::Other_Format) {
                character = QChar::ReplacementCharacter;
            }
        }
        return shownText.toStdString();
    }
};

// Why this process cannot show the panel, when it cannot: Orvane draws on an X display (an X11
// session, or XWayland in a Wayland one).
std::optional<std::string> missingDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || *display == '\0') {
        return "Orvane needs an X11 or XWayland display, and DISPLAY is not set.";
    }
    if (!XcbConnection::canConnect(display)) {
        return "Orvane needs an X11 or XWayland display, and cannot connect to DISPLAY " + std::string(display) + ".";
    }
    return std::nullopt;
}

// Orvane draws on X: its panel's shapes and place, the clipboard and the keys are X's. Qt would
// take its Wayland back-end in a Wayland session (or when QT_QPA_PLATFORM names it), where the
// panel is an ordinary window: XWayland is used instead. Other platforms (the tests'
// "offscreen") stay. Returns the value to put back once Qt has read it, so that the programs
// Orvane opens (a browser, say) start as the session starts them.
std::optional<QByteArray> useTheXPlatformOverWayland()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.contains("wayland")) {
        return std::nullopt;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return platform;
}

// Help and version are answered without a display.
bool asksOnlyForHelpOrVersion(int argc, char* argv[])
{
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == summarizeFilesOption) {
            return false;
        }
        if (argument == "-h" || argument == "--help" || argument == "--help-all" || argument == "-v"
            || argument == "--version") {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    StartupTrace::mark("main");
    keepTheHeapCompact();
    QGuiApplication::setDesktopFileName("org.orvane.Orvane");
    // The panel shell runs in this application object; it is made here so that the request
    // channel below lives on the same event loop. Without a display none can be made, but files
    // can still be handed to an instance that runs.
    const bool helpOrVersion = asksOnlyForHelpOrVersion(argc, argv);
    const std::optional<std::string> noDisplay = helpOrVersion ? std::nullopt : missingDisplay();
    std::optional<QCoreApplication> console;
    std::optional<QApplication> gui;
    if (helpOrVersion || noDisplay) {
        console.emplace(argc, argv);
    } else {
        sendPaintsWithoutSharedMemory();
        const std::optional<QByteArray> sessionPlatform = useTheXPlatformOverWayland();
        const StartupTrace::Step step("qt application");
        gui.emplace(argc, argv);
        if (sessionPlatform && sessionPlatform->isEmpty()) {
            qunsetenv("QT_QPA_PLATFORM");
        } else if (sessionPlatform) {
            qputenv("QT_QPA_PLATFORM", *sessionPlatform);
        }
    }
    QCoreApplication& application = *QCoreApplication::instance();
    keepIdlePoolThreads();
    QCoreApplication::setApplicationName("Orvane");
    QCoreApplication::setOrganizationDomain("orvane.org");
    QCoreApplication::setApplicationVersion(ORVANE_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription("Summaries and translations of what you copy twice.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"summarize-files", "Summarizes FILE… at once in the running Orvane (started when none runs)."});
    parser.addOption({"toggle-panel", "Opens or closes the running Orvane's panel as its global shortcut does, for "
                                      "binding to a key in the desktop's settings (starts Orvane when none runs)."});
    parser.addPositionalArgument("FILE",
                                 "Files to summarize: without --summarize-files the panel shows them and summarizes "
                                 "them when you click its button.",
                                 "[FILE…]");
    parser.process(application);

    // One instance per person and display answers copies and requests: a second start hands its
    // files over, or has the instance show its panel, and ends. A start that runs a launch
    // self-check runs it beside any instance, and only then reports.
    std::unique_ptr<LocalServicesChannel> channel;
    std::unique_ptr<X11InstanceGuard> guard;
    if (!TarrowLaunchSmoke::runsSelfCheck()) {
        const StartupTrace::Step step("request channel");
        // A toggle is sent like a plain second start's show; with no instance running, Orvane starts
        // as it always does, and the toggle does nothing more.
        const bool toggling = parser.isSet("toggle-panel");
        if (toggling && (parser.isSet("summarize-files") || !parser.positionalArguments().isEmpty())) {
            std::fprintf(stderr, "Give either --summarize-files or --toggle-panel, not both.\n");
            return 1;
        }
        // The file-taking desktop entry started from a menu gives no files: a plain start.
        const GivenFiles given = givenFiles(argc, argv);
        const SecondStart second{.request = given.files.empty()
                                                ? std::vector<std::string>{toggling
                                                                               ? ServicesRequestChannel::togglePanelRequest
                                                                               : ServicesRequestChannel::showPanelRequest}
                                                : given.request(),
                                 .bringsFiles = !given.files.empty(),
                                 .toggles = toggling};
        // The instance on this display holds its guard whatever became of its channel's folder.
        if (gui) {
            guard = X11InstanceGuard::take();
            if (guard && !guard->isHeld()) {
                return second.handOverTo(*guard, qEnvironmentVariable("DISPLAY").toStdString());
            }
        }
        // A folder Orvane cannot trust keeps it from listening, not from running.
        bool withoutChannel = false;
        for (int attempt = 0; attempt < 2 && !channel && !withoutChannel; ++attempt) {
            LocalServicesChannel::ListenOutcome listening = LocalServicesChannel::listen();
            if (listening.kind == LocalServicesChannel::ListenOutcome::Kind::failed) {
                if (second.bringsFiles) {
                    return SecondStart::fail("Orvane did not take the files",
                                             listening.message + " The files cannot be handed to Orvane.");
                }
                std::fprintf(stderr, "%s Orvane runs without it: later starts cannot hand it files.\n",
                             listening.message.c_str());
                withoutChannel = true;
                break;
            }
            if (listening.kind == LocalServicesChannel::ListenOutcome::Kind::listening) {
                channel = std::move(listening.channel);
                break;
            }
            // An instance of another display listens: it takes the request.
            if (const std::optional<int> exitCode = second.reportOutcome(LocalServicesChannel::send(second.request))) {
                return *exitCode;
            }
            // The instance ended between the two steps: try to become it.
        }
        if (!channel && !withoutChannel) {
            std::fprintf(stderr,
                         "Orvane cannot open its request channel in %s: instances keep starting and ending there.\n",
                         qPrintable(LocalServicesChannel::defaultFolder()));
            return 1;
        }
        if (!channel) {
            channel = LocalServicesChannel::withoutListening();
        }
        if (second.bringsFiles) {
            channel->submit(second.request);
        }
        if (guard) {
            guard->onRequest([requests = channel.get()](const std::string& request) { requests->submit({request}); });
            guard->publishChannelFolder(withoutChannel ? std::string()
                                                       : LocalServicesChannel::defaultFolder().toStdString());
            guard->onLost([](std::optional<pid_t> taker, bool tookBack) {
                const std::string who = taker ? LocalProcess::describe(*taker) : "an X client that names no process";
                if (tookBack) {
                    std::fprintf(stderr, "Orvane's place on this display was taken by %s; Orvane took it back.\n",
                                 who.c_str());
                    return;
                }
                SecondStart::fail("Orvane lost its place on this display",
                                  who + " keeps taking Orvane's place on this display: later starts of Orvane cannot "
                                        "reach this one.");
            });
        }
    }

    if (noDisplay) {
        std::fprintf(stderr, "%s\n", noDisplay->c_str());
        // Started from a menu or at login, nobody reads the error output.
        DesktopNotifications::notify("Orvane cannot start", QString::fromStdString(*noDisplay));
        return 1;
    }
    if (console) {
        return 0;
    }
    // Requests stop arriving before the runtime they reach is taken down.
    if (channel) {
        QObject::connect(&application, &QCoreApplication::aboutToQuit, [&channel] { channel->close(); });
    }

    try {
        return OrvaneWiring::main(argc, argv, {.servicesChannel = channel.get()});
    } catch (const XcbConnection::Error& error) {
        // The display went away after the check above.
        std::fprintf(stderr, "Orvane needs an X11 or XWayland display: %s\n", error.what());
        return 1;
    }
}
