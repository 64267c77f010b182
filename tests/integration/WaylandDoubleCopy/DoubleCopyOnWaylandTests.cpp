// The double copy in a headless Wayland session with XWayland (sway, KWin or Mutter), with the
// whole application in this process as `orvane` starts it there: a person's Ctrl+C twice in a
// native Wayland window asks for an answer; a program writing the same text twice while nobody
// touches the keyboard or the pointer does not; `orvane --toggle-panel`, and on KDE the shortcut,
// open and close the panel while the native window keeps the focus.
#include "OrvaneAppHarness.h"
#include "OrvaneProcess.h"
#include "WaitUntil.h"
#include "WaylandSession.h"

#include "App/AppRuntime.h"
#include "Domain/OrvaneTriggerPhase.h"
#include "Services/AppPreferencesStore.h"
#include "Services/OrvaneAppModel.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/AppState.h"
#include "linux/InputActivity.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

const QString nativeWindow = "Native editor";
const std::string lastSentence = "A sentence a person copies twice in a native Wayland window.";

// More than a pipe holds (64 KiB), which the editor writes in one call, ending in a newline that
// a clipboard manager may trim when it sets the copy again.
std::string nativeText()
{
    std::string text;
    while (text.size() < 100'000) {
        text += "Words a person selected above the last sentence of a long text. ";
    }
    return text + lastSentence + "\n";
}

// The one native editor window of the session, its text selected, opened by the first test that
// needs it: KWin gives a window opened after the person typed in another no focus.
bool nativeWindowHasFocus()
{
    static const bool opened = WaylandSession::openWindow(nativeWindow, QString::fromStdString(nativeText()));
    return opened && WaylandSession::hasFocus(nativeWindow);
}

bool isIdle(const OrvaneTriggerPhase& phase)
{
    return std::holds_alternative<OrvaneTriggerPhase::Idle>(phase.value);
}

// The answer came whole: nothing is still streaming when the test ends and the application goes.
bool isAnswered(const OrvaneTriggerPhase& phase)
{
    return std::holds_alternative<OrvaneTriggerPhase::Result>(phase.value);
}

// The widest recognition window: the person's two copies below are a little over 400 ms apart.
OrvaneAppHarness::Options withKey()
{
    return {.apiKeys = {{"openRouter", "sk-or-harness"}}, .preferences = [](AppPreferencesStore& preferences) {
                preferences.automaticallyClosesUnattendedResults.set(false);
                preferences.doubleCopyInterval.set(1.0);
            }};
}

// Runs `program` with `arguments` to its end, serving this process's events meanwhile.
bool runToEnd(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        return false;
    }
    while (process.state() != QProcess::NotRunning) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Real key events that change nothing in the focused editor, one every 0.3 s or so, for at least
// `milliseconds`: a person at work.
void typeHarmlessKeysFor(int milliseconds)
{
    QElapsedTimer typing;
    typing.start();
    while (typing.elapsed() < milliseconds) {
        WaylandSession::typeKeys({"escape", "pause", "escape", "pause", "escape"});
    }
}

// A program writing the clipboard: texts each set twice `writeGap` ms apart, a pair every
// `pairGap` ms, for `milliseconds`. Where the compositor offers no data control (Mutter), an X
// program writes one text instead, every `writeGap` ms.
class ClipboardFlood {
public:
    ClipboardFlood(int writeGap, int pairGap, int milliseconds)
    {
        const QString text = "A text a program writes while the person works";
        if (WaylandSession::compositor() == "mutter") {
            const int copies = milliseconds / writeGap;
            end_ = "copied " + QByteArray::number(copies);
            process_.start(CLIPBOARD_OWNER_PROGRAM, {"--copies", QString::number(copies), "--gap-ms",
                                                     QString::number(writeGap), "--type", "UTF8_STRING=" + text});
        } else {
            process_.start(WAYLAND_CLIPBOARD_SOURCE_PROGRAM,
                           {"--flood", QString::number(milliseconds / pairGap), QString::number(writeGap),
                            QString::number(pairGap), "text/plain;charset=utf-8=" + text});
        }
    }

    ~ClipboardFlood()
    {
        process_.terminate();
        process_.waitForFinished(3000);
    }

    bool waitForEnd()
    {
        return waitUntil(
            [&] {
                printed_ += process_.readAllStandardOutput();
                return printed_.contains(end_);
            },
            30000);
    }

private:
    QProcess process_;
    QByteArray printed_;
    QByteArray end_ = "flooded";
};

// The session tells of its idle time once nobody has touched it for the input activity's idle
// timeout, and until then no copy counts: three of them leave room for a busy machine. (The
// harness sees the session's notices only through what they allow.)
void untilTheSessionIsKnownIdle()
{
    runEventLoopFor(int(std::chrono::duration_cast<std::chrono::milliseconds>(3 * InputActivity::idleTimeout).count()));
}

class DoubleCopyOnWayland : public ::testing::Test {};

// The command opens the panel with the keyboard, as the shortcut does, and closing gives the
// keyboard back to the native window.
TEST_F(DoubleCopyOnWayland, TheToggleCommandOpensThePanelWithTheKeyboardAndClosingGivesItBack)
{
    ASSERT_TRUE(nativeWindowHasFocus());
    OrvaneAppHarness::Options options = withKey();
    options.listensForRequests = true;
    OrvaneAppHarness app(options);
    ASSERT_EQ(app.tarrowState(), TarrowState::compact);

    const ProgramRun opening =
        runOrvane({"--toggle-panel"}, QProcessEnvironment::systemEnvironment(), QDir::currentPath());
    EXPECT_EQ(opening.exitCode, 0) << opening.standardError;
    EXPECT_TRUE(app.waitForState(TarrowState::expanded, 5000));
    EXPECT_TRUE(waitUntil([] { return !WaylandSession::hasFocus(nativeWindow); })) << "the panel took no keyboard";

    const ProgramRun closing =
        runOrvane({"--toggle-panel"}, QProcessEnvironment::systemEnvironment(), QDir::currentPath());
    EXPECT_EQ(closing.exitCode, 0) << closing.standardError;
    EXPECT_TRUE(app.waitForState(TarrowState::compact, 5000));
    EXPECT_TRUE(waitUntil([] { return WaylandSession::hasFocus(nativeWindow); }))
        << "the keyboard did not go back to the native window";
}

// KDE's desktop portal as Debian 12 has it (xdg-desktop-portal 1.16 with its KDE back-end), on the
// session's bus while in scope.
class KDEPortal {
public:
    KDEPortal()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CURRENT_DESKTOP", "KDE");
        // The back-end lives in the architecture's folder.
        QStringList folders{"/usr/libexec"};
        for (const QString& architecture : QDir("/usr/lib").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            folders << "/usr/lib/" + architecture + "/libexec";
        }
        for (const QString& folder : folders) {
            if (QFile::exists(folder + "/xdg-desktop-portal-kde")) {
                backEnd_.setProcessEnvironment(environment);
                backEnd_.start(folder + "/xdg-desktop-portal-kde", {});
                break;
            }
        }
        frontEnd_.setProcessEnvironment(environment);
        frontEnd_.start("/usr/libexec/xdg-desktop-portal", {});
    }
    ~KDEPortal()
    {
        for (QProcess* process : {&frontEnd_, &backEnd_}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }
    bool isUp() const
    {
        return waitUntil([] {
            return QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered("org.freedesktop.portal.Desktop")
                .value();
        });
    }

private:
    QProcess backEnd_;
    QProcess frontEnd_;
};

// On KDE, whose portal binds the shortcut without a key, it is bound through KDE's own shortcut
// service: Ctrl+Alt+Space opens and closes the panel while the native window has the focus, and
// keeps it there. (sway and GNOME 43 bind no shortcut for a program: there the X grabs serve X
// windows alone.)
TEST_F(DoubleCopyOnWayland, OnKDETheShortcutTogglesThePanelFromANativeWindow)
{
    if (WaylandSession::compositor() != "kwin") {
        GTEST_SKIP() << "only KDE binds a program's shortcut for native windows here";
    }
    ASSERT_TRUE(nativeWindowHasFocus());
    KDEPortal portal;
    ASSERT_TRUE(portal.isUp());
    OrvaneAppHarness app(withKey());
    ASSERT_EQ(app.tarrowState(), TarrowState::compact);
    ASSERT_TRUE(waitUntil([&] {
        return app.appState().desktopHotkeyTrigger() == std::optional<std::string>("Ctrl+Alt+Space");
    })) << "KDE's shortcut service never bound the key";

    ASSERT_TRUE(WaylandSession::typeKeys({"ctrl+alt+space"}));
    EXPECT_TRUE(app.waitForState(TarrowState::expanded, 5000));
    EXPECT_TRUE(waitUntil([] { return !WaylandSession::hasFocus(nativeWindow); })) << "the panel took no keyboard";
    ASSERT_TRUE(WaylandSession::typeKeys({"ctrl+alt+space"}));
    EXPECT_TRUE(app.waitForState(TarrowState::compact, 5000));
    EXPECT_TRUE(waitUntil([] { return WaylandSession::hasFocus(nativeWindow); }))
        << "the keyboard did not go back to the native window";
}

TEST_F(DoubleCopyOnWayland, APersonsCtrlCTwiceInANativeWindowAsksForAnAnswer)
{
    ASSERT_TRUE(nativeWindowHasFocus());
    OrvaneAppHarness app(withKey());
    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream({"A summary."}));
    untilTheSessionIsKnownIdle();

    // An unhurried double copy: at a person's fastest, 140 ms apart, a busy machine may not
    // have read the first copy from the native window before the second replaces it.
    // (Mutter's remote-desktop keyboard, which types these, takes the focus with it when it goes.)
    ASSERT_TRUE(WaylandSession::typeKeys({"ctrl+c", "pause", "ctrl+c"}));

    EXPECT_TRUE(waitUntil([&] { return app.aiServer().requests().size() == 1; }, 10000))
        << "no request after the double copy";
    if (!app.aiServer().requests().empty()) {
        EXPECT_NE(app.aiServer().requests().front().body.find(lastSentence), std::string::npos)
            << "the copy arrived cut short";
        EXPECT_TRUE(waitUntil([&] { return isAnswered(app.runtime().model().triggerPhase()); }, 10000));
    }
}

TEST_F(DoubleCopyOnWayland, AProgramWritingTheSameTextTwiceWithNoInputAsksForNothing)
{
    OrvaneAppHarness app(withKey());
    untilTheSessionIsKnownIdle();

    // wl-copy where the compositor lets a client without the focus set the clipboard; Mutter's
    // seat has no keyboard for such a client, so there an X program copies, as Mutter hands X
    // copies to Wayland windows and back.
    const QString text = "A sentence a program writes twice.";
    QProcess owner;
    if (WaylandSession::compositor() == "mutter") {
        QTemporaryDir files;
        const QString path = files.filePath("copied.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        owner.start(CLIPBOARD_OWNER_PROGRAM,
                    {"--copies", "2", "--gap-ms", "150", "--type-file", "UTF8_STRING=" + path});
        QByteArray printed;
        ASSERT_TRUE(waitUntil([&] {
            printed += owner.readAllStandardOutput();
            return printed.contains("copied 2");
        }));
    } else {
        ASSERT_TRUE(runToEnd("wl-copy", {text}));
        ASSERT_TRUE(runToEnd("wl-copy", {text}));
    }
    runEventLoopFor(2000);
    owner.terminate();
    owner.waitForFinished(3000);

    EXPECT_TRUE(app.aiServer().requests().empty());
    EXPECT_TRUE(isIdle(app.runtime().model().triggerPhase()));
}

// Three Ctrl+C in quick succession are one double copy and one more copy: one request. Also when
// Orvane's main thread is held up while they are typed and takes in the three announcements
// together: each keeps the time it reached Orvane.
TEST_F(DoubleCopyOnWayland, ThreeCtrlCInQuickSuccessionAskOnce)
{
    if (WaylandSession::compositor() == "mutter") {
        GTEST_SKIP() << "Mutter's remote-desktop keyboard took the native window's focus with it";
    }
    // Unhurried, as the double copy above: data control gives a copy no time of its own, so a
    // window or compositor that a busy machine holds up for longer than the copies' spacing hands
    // them to Orvane together, within the 50 ms fold.
    const QStringList threeCopies{"ctrl+c", "pause", "ctrl+c", "pause", "ctrl+c"};
    for (const bool heldUp : {false, true}) {
        SCOPED_TRACE(heldUp ? "Orvane held up" : "Orvane free");
        ASSERT_TRUE(nativeWindowHasFocus());
        OrvaneAppHarness app(withKey());
        app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream({"A summary."}));
        app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream({"A summary."}));
        untilTheSessionIsKnownIdle();

        ASSERT_TRUE(heldUp ? WaylandSession::typeKeysHoldingUpThisProcess(threeCopies)
                           : WaylandSession::typeKeys(threeCopies));
        EXPECT_TRUE(waitUntil([&] { return app.aiServer().requests().size() == 1; }, 10000))
            << "no request after three copies";
        EXPECT_TRUE(waitUntil([&] { return isAnswered(app.runtime().model().triggerPhase()); }, 10000));
        // Long enough for a second request to come, were the third copy to pair again.
        runEventLoopFor(1000);
        EXPECT_EQ(app.aiServer().requests().size(), 1U);
    }
}

// clipman as Debian sets it up (wl-paste -t text --watch clipman store) sets a copy again a few
// milliseconds later, without the text's trailing newline, when the text is not its newest entry
// yet: a single Ctrl+C stays one copy, and a double copy is one, of a fresh selection as of a text
// clipman holds already, with clipman at its defaults and without persistence.
TEST_F(DoubleCopyOnWayland, AClipboardManagersReOfferNeitherDoublesASingleCopyNorLosesADoubleCopy)
{
    if (WaylandSession::compositor() == "mutter") {
        GTEST_SKIP() << "Mutter offers no data control, which clipman needs";
    }
    ASSERT_TRUE(nativeWindowHasFocus());
    OrvaneAppHarness app(withKey());
    struct Case {
        const char* name;
        QStringList options;
        // Whether the double copy is of a text clipman holds already (the single copy's).
        bool holdsTheText;
    };
    const Case cases[] = {
        {"at its defaults, a fresh selection", {}, false},
        {"without persistence, a fresh selection", {"--no-persist"}, false},
        {"at its defaults, a text it holds", {}, true},
    };
    for (const auto& [name, options, holdsTheText] : cases) {
        SCOPED_TRACE(name);
        app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream({"A summary."}));
        const std::size_t before = app.aiServer().requests().size();
        auto manager = std::make_unique<QProcess>();
        QTemporaryDir history;
        // The watcher hands clipman the selection it finds as it starts; a shell around clipman
        // notes each of its runs as it ends.
        QString runs;
        const auto startManager = [&](const QString& historyFile) {
            runs = history.filePath(historyFile + ".runs");
            manager = std::make_unique<QProcess>();
            manager->start("wl-paste", QStringList{"-t", "text", "--watch", "sh", "-c", R"(clipman "$@"; echo >>"$0")",
                                                   runs, "--histpath", history.filePath(historyFile)}
                                           + options + QStringList{"store"});
            return manager->waitForStarted();
        };
        const auto clipmanRanOnce = [&] { return QFileInfo(runs).size() > 0; };
        ASSERT_TRUE(startManager("single.json"));
        // Past the pause after the double copy before, and the session known to be idle.
        runEventLoopFor(5500);

        ASSERT_TRUE(WaylandSession::typeKeys({"ctrl+c"}));
        runEventLoopFor(2500);
        EXPECT_EQ(app.aiServer().requests().size(), before) << "a single copy asked for an answer";

        if (!holdsTheText) {
            // A history that does not hold the selection's text.
            manager->terminate();
            manager->waitForFinished(3000);
            ASSERT_TRUE(startManager("double.json"));
            ASSERT_TRUE(waitUntil(clipmanRanOnce)) << "clipman never took in the selection it started with";
        }
        ASSERT_TRUE(WaylandSession::typeKeys({"ctrl+c", "pause", "ctrl+c"}));
        EXPECT_TRUE(waitUntil([&] { return app.aiServer().requests().size() == before + 1; }, 10000))
            << "no request after the double copy";
        runEventLoopFor(1000);
        EXPECT_LE(app.aiServer().requests().size(), before + 1);
        manager->terminate();
        manager->waitForFinished(3000);
    }
}

// A program writing the clipboard while the person types asks for nothing with texts set twice
// 10 ms apart, and for at most one as it begins with pairs 150 ms apart back to back; a pair every
// 2 s causes at most one request every 5 s (two in 7 s). The person's own double copy a second after the program's last write still counts.
TEST_F(DoubleCopyOnWayland, AProgramWritingWhileThePersonTypesIsBoundedAndThePersonsCopyStillCounts)
{
    // Mutter's remote-desktop keyboard took the native window's focus with it in the test before:
    // there the keys still make the session active, and the person's copy is left out.
    const bool personCopies = WaylandSession::compositor() != "mutter";
    if (personCopies) {
        ASSERT_TRUE(nativeWindowHasFocus());
    }
    OrvaneAppHarness app(withKey());
    for (int answer = 0; answer < 4; ++answer) {
        app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream({"A summary."}));
    }
    untilTheSessionIsKnownIdle();

    struct Case {
        const char* name;
        int writeGap;
        int pairGap;
        int milliseconds;
        std::size_t mostRequests;
    };
    const Case cases[] = {
        {"texts set twice 10 ms apart", 10, 20, 4000, 0},
        {"pairs 150 ms apart, back to back", 150, 300, 4000, 1},
        {"a pair every 2 s", 150, 2000, 7000, 2},
    };
    for (const Case& flood : cases) {
        SCOPED_TRACE(flood.name);
        const std::size_t before = app.aiServer().requests().size();
        ClipboardFlood program(flood.writeGap, flood.pairGap, flood.milliseconds);
        typeHarmlessKeysFor(flood.milliseconds);
        ASSERT_TRUE(program.waitForEnd());
        // Past the pause that follows a trigger.
        runEventLoopFor(flood.mostRequests == 0 ? 1000 : 5500);
        EXPECT_LE(app.aiServer().requests().size() - before, flood.mostRequests);
    }

    if (!personCopies) {
        return;
    }
    const std::size_t before = app.aiServer().requests().size();
    {
        ClipboardFlood program(150, 300, 1200);
        ASSERT_TRUE(program.waitForEnd());
        runEventLoopFor(1000);
        ASSERT_TRUE(WaylandSession::typeKeys({"ctrl+c", "pause", "ctrl+c"}));
    }
    EXPECT_TRUE(waitUntil([&] { return app.aiServer().requests().size() == before + 1; }, 10000))
        << "the person's double copy after the program's writes asked for nothing";
}

} // namespace
