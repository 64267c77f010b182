// The double copy in a headless Wayland session with XWayland (sway, KWin or Mutter), with the
// whole application in this process as `orvane` starts it there: a person's Ctrl+C twice in a
// native Wayland window asks for an answer; a program writing the same text twice while nobody
// touches the keyboard or the pointer does not; `orvane --toggle-panel` opens and closes the panel
// while the native window keeps the focus.
#include "OrvaneAppHarness.h"
#include "OrvaneProcess.h"
#include "WaitUntil.h"
#include "WaylandSession.h"

#include "App/AppRuntime.h"
#include "Domain/OrvaneTriggerPhase.h"
#include "Services/AppPreferencesStore.h"
#include "Services/OrvaneAppModel.h"
#include "TarrowKit/App/AppCoordinator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

namespace {

const QString nativeWindow = "Native editor";
const std::string nativeText = "A sentence a person copies twice in a native Wayland window.";

// The one native editor window of the session, its text selected, opened by the first test that
// needs it: KWin gives a window opened after the person typed in another no focus.
bool nativeWindowHasFocus()
{
    static const bool opened = WaylandSession::openWindow(nativeWindow, QString::fromStdString(nativeText));
    return opened && WaylandSession::hasFocus(nativeWindow);
}

bool isIdle(const OrvaneTriggerPhase& phase)
{
    return std::holds_alternative<OrvaneTriggerPhase::Idle>(phase.value);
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

class DoubleCopyOnWayland : public ::testing::Test {};

TEST_F(DoubleCopyOnWayland, TheToggleCommandOpensAndClosesThePanelWhileTheNativeWindowKeepsTheFocus)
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
    EXPECT_TRUE(WaylandSession::hasFocus(nativeWindow));

    const ProgramRun closing =
        runOrvane({"--toggle-panel"}, QProcessEnvironment::systemEnvironment(), QDir::currentPath());
    EXPECT_EQ(closing.exitCode, 0) << closing.standardError;
    EXPECT_TRUE(app.waitForState(TarrowState::compact, 5000));
}

TEST_F(DoubleCopyOnWayland, APersonsCtrlCTwiceInANativeWindowAsksForAnAnswer)
{
    ASSERT_TRUE(nativeWindowHasFocus());
    OrvaneAppHarness app(withKey());
    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream({"A summary."}));
    // The session tells of its idle time once nobody has touched it for a second; until then
    // no copy counts. Three seconds leave room for a busy machine.
    runEventLoopFor(3000);

    // An unhurried double copy: at a person's fastest, 140 ms apart, a busy machine may not
    // have read the first copy from the native window before the second replaces it.
    // (Mutter's remote-desktop keyboard, which types these, takes the focus with it when it goes.)
    ASSERT_TRUE(WaylandSession::typeKeys({"ctrl+c", "pause", "ctrl+c"}));

    EXPECT_TRUE(waitUntil([&] { return app.aiServer().requests().size() == 1; }, 10000))
        << "no request after the double copy";
    if (!app.aiServer().requests().empty()) {
        EXPECT_NE(app.aiServer().requests().front().body.find("copies twice in a native Wayland window"),
                  std::string::npos);
    }
}

TEST_F(DoubleCopyOnWayland, AProgramWritingTheSameTextTwiceWithNoInputAsksForNothing)
{
    OrvaneAppHarness app(withKey());
    // Longer than the idle notice takes: the session is known to be idle.
    runEventLoopFor(2000);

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

} // namespace
