// The panel shell as a person meets it, on a private X server with openbox: the demo program
// runs its launch self-checks and ends with their status, and a SIGTERM ends it with 0; in
// process, the real global shortcut toggles the panel and a shortcut the window manager holds
// is refused; with our XEmbed tray, the demo's icon docks and "Quit" chosen from its menu by
// keyboard ends it with 0; with the module routers, the chrome under the pointer and the
// keyboard, after an accent change, with a top-bar item the host shows later and with an
// attached accessory a later configuration brings. Screenshots of
// the panel and the menu go to the screenshots folder.
#include "DirectAreaViews.h"
#include "VisibleView.h"

#include "TarrowApp/AppDelegate.h"
#include "TarrowApp/TarrowApp.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/HotkeyRebindResult.h"
#include "TarrowKit/App/Views/Shared/HeaderIcon.h"
#include "TarrowKit/App/Views/TarrowTopBar.h"
#include "TarrowKit/System/TarrowHotkey.h"
#include "Wiring/LinuxTarrowPlatform.h"

#include "RootScreenshot.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QDir>
#include <QLabel>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The condition never holds, so the wait always runs to its timeout. Waiting this way instead of
// sleeping keeps this process's event loop turning, so a shell living in the test process can go
// on handling X events and repainting during the pause.
void shellAppPause(int milliseconds)
{
    waitUntil([] { return false; }, milliseconds);
}

// Runs xdotool while the event loop keeps running (Qt must answer the server meanwhile).
void shellAppXdotool(const QStringList& arguments)
{
    // The assertions below leave only this helper when they fail. The calling test is marked as
    // failed but carries on with its next statement.
    QProcess process;
    process.start("xdotool", arguments);
    ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }));
    ASSERT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString();
}

// The screen; the panel's translucent window is read from the X server on its own and drawn
// over it, since a grab of the root window leaves windows of another depth undefined.
void shellAppSaveScreenshot(const QString& name)
{
    QImage screen = rootScreenshot();
    ASSERT_FALSE(screen.isNull());
    // This list holds only the test process's own widgets. When the panel belongs to a separate
    // demo process, nothing matches and the root grab is saved as it is.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "opentarrow.panel" && widget->isVisible()) {
            // The offsets 0, 0 are relative to the panel's own window, so exactly its width and
            // height are read, wherever it stands on the screen.
            const QImage panel = QGuiApplication::primaryScreen()
                                     ->grabWindow(widget->winId(), 0, 0, widget->width(), widget->height())
                                     .toImage();
            QPainter painter(&screen);
            // A top-level widget's geometry is in screen coordinates, so its top left corner is
            // also the place in the root image where the panel belongs.
            painter.drawImage(widget->geometry().topLeft(), panel);
        }
    }
    QDir().mkpath(SHELL_APP_SCREENSHOT_FOLDER);
    // An unset variable gives an empty suffix. With the suffix "-large", the name
    // "chrome-gear-hover" is saved as "chrome-gear-hover-large.png", so runs with different
    // suffixes do not overwrite each other's pictures.
    const QString suffix = qEnvironmentVariable("SHELL_APP_SCREENSHOT_SUFFIX");
    screen.save(QString(SHELL_APP_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png");
}

// The demo as a process with its own preferences and data folders.
class Demo {
public:
    explicit Demo(const std::map<QString, QString>& environment = {})
    {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        // The test runner's own environment may carry the self-check variables. They are dropped
        // here so that a demo runs a self-check only when its test asks for one.
        variables.remove("OPENTARROW_SMOKE_TEST");
        variables.remove("OPENTARROW_UI_SMOKE_TEST");
        variables.insert("TARROW_DEMO_DEFAULTS", QString::fromStdString((folder_ / "config/defaults.json").string()));
        variables.insert("XDG_DATA_HOME", QString::fromStdString((folder_ / "data").string()));
        // The caller's entries go in last, so they win over the inherited environment and over the
        // folders set above.
        for (const auto& [name, value] : environment) {
            variables.insert(name, value);
        }
        process_.setProcessEnvironment(variables);
        // The demo's output goes straight to the test's own output, so it shows up in the test log
        // and cannot be read from process_.
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(TARROW_SHELL_DEMO_PROGRAM);
        // Blocks until the process has started, since terminate() needs its process id.
        process_.waitForStarted();
    }
    // A test that fails an assertion returns early with the demo still running. Killing it and
    // waiting here keeps it from lingering into later tests or using its folder while that is
    // removed.
    ~Demo()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    bool waitForExit(int milliseconds)
    {
        return waitUntil([this] { return process_.state() == QProcess::NotRunning; }, milliseconds);
    }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    // Call this only while the demo runs: the process id is 0 afterwards, and kill() with 0
    // signals the caller's whole process group.
    void terminate() { ::kill(static_cast<pid_t>(process_.processId()), SIGTERM); }
    // The code means something only after a normal exit, so the tests check exitStatus() alongside
    // it.
    int exitCode() const { return process_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }

private:
    // Declared before process_ so that it is destroyed after it; the folder outlives the process
    // that writes there.
    TemporaryFolder folder_;
    QProcess process_;
};

TEST(ShellDemo, LaunchSelfChecksEndTheProcessWithTheirStatus)
{
    const std::vector<std::map<QString, QString>> cases{
        {{"OPENTARROW_SMOKE_TEST", "1"}},
        {{"OPENTARROW_SMOKE_TEST", "1"}, {"OPENTARROW_UI_SMOKE_TEST", "1"}},
        {{"OPENTARROW_UI_SMOKE_TEST", "1"}},
    };
    for (const auto& environment : cases) {
        // Names the failing case: "both" for the map with two entries, otherwise its single
        // variable.
        SCOPED_TRACE(environment.size() == 2 ? "both" : environment.begin()->first.toStdString());
        Demo demo(environment);
        ASSERT_TRUE(demo.waitForExit(60000));
        EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(demo.exitCode(), 0);
    }
}

TEST(ShellDemo, WithoutASelfCheckItRunsUntilTerminatedAndThenEndsWithZero)
{
    Demo demo(std::map<QString, QString>{{"OPENTARROW_SMOKE_TEST", "true"}});
    // Here the timeout is the expected result, so this test always spends the full four seconds
    // when it passes.
    EXPECT_FALSE(demo.waitForExit(4000)) << "\"true\" runs no self-check";
    ASSERT_TRUE(demo.isRunning());
    demo.terminate();
    ASSERT_TRUE(demo.waitForExit(20000));
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(demo.exitCode(), 0);
}

TEST(ShellDemo, DocksInTheTrayAndQuitsFromItsMenuWithZero)
{
    // The tray starts before the demo and, being declared first, is also destroyed after it, so
    // the demo has a tray for its whole life.
    QProcess tray;
    tray.start(XEMBED_TRAY_HOST_PROGRAM);
    ASSERT_TRUE(tray.waitForStarted());
    Demo demo;
    std::optional<QPoint> icon;
    QByteArray output;
    ASSERT_TRUE(waitUntil([&] {
        // Output can arrive in pieces, so it is collected and split again on each poll. A line
        // "docked 1260 12" gives three words and the point (1260, 12); if several lines match, the
        // last one counts.
        output += tray.readAllStandardOutput();
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 3 && words[0] == "docked") {
                icon = QPoint(words[1].toInt(), words[2].toInt());
            }
        }
        return icon.has_value();
    }));
    shellAppPause(1500);
    // xdotool moves the pointer in root window coordinates, so the tray must report the icon's
    // position in those. Button 3 is the right button.
    shellAppXdotool({"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "3"});
    shellAppPause(1000);
    shellAppSaveScreenshot("shell-demo-tray-menu-open");
    // Up from the top wraps to the last item: Quit.
    shellAppXdotool({"key", "Up", "Return"});
    // The exit proves that the key press chose Quit. An item added below Quit in the menu would be
    // chosen instead, and this wait would time out.
    ASSERT_TRUE(demo.waitForExit(20000));
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(demo.exitCode(), 0);
    tray.terminate();
    tray.waitForFinished(3000);
}

// The shell in this process, over the real X11 platform.
class ShellInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The preferences file lies in a fresh folder for each test, so no shortcut or appearance
        // setting carries over from another test or from the user.
        platform = std::make_unique<LinuxTarrowPlatform>(folder / "defaults.json");
        delegate = TarrowApp::launch(
            *platform,
            [](TarrowPlatform&) {
                TarrowConfiguration configuration;
                configuration.setHome([] {
                    auto label = std::make_unique<QLabel>("Shell in process");
                    label->setMinimumSize(420, 120);
                    label->setStyleSheet("color: white; background: rgb(60, 60, 66);");
                    return label;
                });
                TarrowHostConfiguration host = TarrowHostConfiguration::singleModule(configuration);
                host.showsMenuBarExtra = false;
                return host;
            },
            directAreaViews());
        // Every test starts from the compact state. If it is not reached, GoogleTest skips the
        // test body but still calls TearDown().
        ASSERT_TRUE(waitUntil([this] { return state() == TarrowState::compact; }));
    }

    void TearDown() override
    {
        // The delegate was launched with a reference to the platform, so it has to go first. The
        // pause lets the event loop run what is still queued while the platform exists.
        delegate.reset();
        shellAppPause(100);
        platform.reset();
    }

    TarrowState state() { return delegate->coordinator().tarrowState(); }

    TemporaryFolder folder;
    std::unique_ptr<LinuxTarrowPlatform> platform;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(ShellInProcess, TheDefaultShortcutExpandsAndCompactsThePanel)
{
    EXPECT_EQ(delegate->coordinator().appState().hotkey(), TarrowHotkey::default_());
    // Checked up front so that a failed registration is reported as such and not only as a timeout
    // after the key press below.
    EXPECT_FALSE(delegate->coordinator().appState().globalHotkeyRegistrationFailure().has_value());
    shellAppPause(1200);
    shellAppSaveScreenshot("shell-demo-compact");

    shellAppXdotool({"key", "ctrl+alt+space"});
    ASSERT_TRUE(waitUntil([this] { return state() == TarrowState::expanded; }));
    shellAppPause(1500);
    shellAppSaveScreenshot("shell-demo-expanded");

    shellAppXdotool({"key", "ctrl+alt+space"});
    ASSERT_TRUE(waitUntil([this] { return state() == TarrowState::compact; }));
}

TEST_F(ShellInProcess, AHeldShortcutTogglesOnce)
{
    // The key stays down for a second, long enough for the X server to send repeats. If a repeat
    // counted as a press, the panel could be toggled back to compact.
    shellAppXdotool({"keydown", "ctrl+alt+space"});
    shellAppPause(1000);
    shellAppXdotool({"keyup", "ctrl+alt+space"});
    ASSERT_TRUE(waitUntil([this] { return state() == TarrowState::expanded; }));
    shellAppPause(1500);
    EXPECT_EQ(state(), TarrowState::expanded) << "the key's repeats toggle nothing";
}

TEST_F(ShellInProcess, AShortcutTheWindowManagerHoldsIsRefusedAndTheOldOneStillWorks)
{
    // This relies on the window manager having bound Alt+Space itself. Without that binding the
    // shortcut would be free and the refusal expected below would not come.
    const TarrowHotkey altSpace{.keyCode = 49, .carbonModifiers = TarrowHotkey::optionMask, .keySymbol = "Space"};
    const HotkeyRebindResult result = delegate->coordinator().rebindGlobalHotkey(altSpace);
    EXPECT_EQ(result, HotkeyRebindResult::rejected("Alt+Space is unavailable. Choose another shortcut."));
    EXPECT_EQ(delegate->coordinator().appState().hotkey(), TarrowHotkey::default_());

    // The stored shortcut alone does not show that the key grab survived the refused change, so
    // the old keys are pressed for real.
    shellAppXdotool({"key", "ctrl+alt+space"});
    EXPECT_TRUE(waitUntil([this] { return state() == TarrowState::expanded; }));
}

// The shell in this process with its module routers, a home to click into, and a top-bar item
// the host shows only once `showsItem` is set (built anew on the next state change).
class ChromeInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform = std::make_unique<LinuxTarrowPlatform>(folder / "defaults.json");
        delegate = TarrowApp::launch(*platform, [this](TarrowPlatform&) {
            TarrowConfiguration configuration;
            configuration.setHome([] {
                auto label = std::make_unique<QLabel>("Chrome in process");
                label->setObjectName("chrome-home");
                label->setMinimumSize(420, 120);
                label->setStyleSheet("color: white; background: rgb(60, 60, 66);");
                return label;
            });
            // The return type is spelled out because the two returns differ, nullptr and a QLabel
            // pointer, and could not be deduced. The lambda reads showsItem afresh each time the
            // shell calls it.
            configuration.setTopBarTrailingItems([this]() -> std::unique_ptr<QWidget> {
                if (!showsItem) {
                    return nullptr;
                }
                auto item = std::make_unique<QLabel>("Synced");
                item->setObjectName("chrome-trailing-item");
                item->setStyleSheet(
                    "color: white; background: rgb(52, 120, 246); border-radius: 5px; padding: 1px 6px;");
                return item;
            });
            TarrowHostConfiguration host = TarrowHostConfiguration::singleModule(configuration);
            host.showsMenuBarExtra = false;
            return host;
        });
        ASSERT_TRUE(waitUntil([this] { return state() == TarrowState::compact; }));
    }

    void TearDown() override
    {
        delegate.reset();
        shellAppPause(100);
        platform.reset();
    }

    TarrowState state() { return delegate->coordinator().tarrowState(); }
    AppState& appState() { return delegate->coordinator().appState(); }

    static TarrowTopBar* topBar() { return visibleView<TarrowTopBar>(); }

    static void pointAt(QWidget* widget)
    {
        // For a widget of 420 by 120 whose corner is at (100, 50) on the screen, the centre is
        // (209, 59) inside it and (309, 109) on the screen. Qt's coordinates match xdotool's
        // pixels only at a scale factor of 1.
        const QPoint centre = widget->mapToGlobal(widget->rect().center());
        shellAppXdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())});
    }

    TemporaryFolder folder;
    bool showsItem = false;
    std::unique_ptr<LinuxTarrowPlatform> platform;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(ChromeInProcess, HoverFocusAccentAndItemsAddedLaterAsAPersonSeesThem)
{
    TarrowAppearancePreferences preferences = appState().appearancePreferences();
    preferences.keepTarrowOpen = true;
    appState().replaceAppearancePreferences(preferences);
    shellAppXdotool({"key", "ctrl+alt+space"});
    ASSERT_TRUE(waitUntil([this] { return state() == TarrowState::expanded; }));
    shellAppPause(1200);
    // The same bar is used until the end of the test, so the shell has to update it in place
    // through every change below.
    TarrowTopBar* bar = topBar();
    ASSERT_NE(bar, nullptr);

    pointAt(bar->gear());
    ASSERT_TRUE(waitUntil([bar] { return bar->gear()->isHovering(); }));
    shellAppPause(300);
    shellAppSaveScreenshot("chrome-gear-hover");

    // Keys reach the panel once it has been clicked.
    QWidget* home = nullptr;
    // The home is nested inside the panel, so all widgets are searched, not just the top-level
    // ones.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == "chrome-home" && widget->isVisible()) {
            home = widget;
        }
    }
    ASSERT_NE(home, nullptr);
    pointAt(home);
    shellAppXdotool({"click", "1"});
    shellAppPause(300);
    shellAppXdotool({"key", "Tab"});
    // Either control is accepted, so the test does not fix which of the two comes first in the tab
    // order.
    ASSERT_TRUE(waitUntil([bar] { return bar->padlock()->hasFocus() || bar->gear()->hasFocus(); }));
    shellAppPause(300);
    shellAppSaveScreenshot("chrome-keyboard-focus");

    // Read again so that replacing the whole set keeps whatever changed since the first copy was
    // taken.
    preferences = appState().appearancePreferences();
    preferences.accentPreset = TarrowAccentPreset::orange;
    appState().replaceAppearancePreferences(preferences);
    ASSERT_TRUE(waitUntil([bar] { return bar->padlock()->activeColor() == bar->padlock()->foreground(); }));
    const QColor orange = bar->padlock()->activeColor();
    shellAppPause(300);
    shellAppSaveScreenshot("chrome-accent-orange");
    preferences.accentPreset = TarrowAccentPreset::violet;
    appState().replaceAppearancePreferences(preferences);
    // Compared with the previous colour, not with a fixed value, so a preset's exact shade can
    // change without breaking the test.
    ASSERT_TRUE(waitUntil([bar, orange] { return bar->padlock()->activeColor() != orange; }));
    shellAppPause(300);
    shellAppSaveScreenshot("chrome-accent-violet");

    EXPECT_EQ(bar->trailingItems(), nullptr);
    // Setting the flag shows nothing by itself. The status message after it is the state change
    // that makes the shell build the items anew, so the flag must be set first.
    showsItem = true;
    appState().showStatus("The host shows an item beside the padlock now.", TarrowStatusSeverity::info);
    ASSERT_TRUE(waitUntil([bar] { return bar->trailingItems() && bar->trailingItems()->isVisible(); }));
    shellAppPause(600);
    // QRect's right edge is left + width - 1: an item at 300 with a width of 60 ends at 359, so
    // the padlock may start at 359 or further right.
    EXPECT_LE(bar->trailingItems()->geometry().right(), bar->padlock()->geometry().left());
    shellAppSaveScreenshot("chrome-trailing-item-later");

    // A configuration published later brings an attached accessory the first one did not have.
    ModuleHost& modules = delegate->coordinator().moduleHost();
    // Starting from a copy of the current configuration keeps the home and the top-bar items; only
    // the accessory is new.
    TarrowConfiguration next = modules.configuration();
    next.setAttachedAccessory(TarrowAttachedAccessoryStyle::standard(), [] {
        auto label = std::make_unique<QLabel>("An accessory the module added later");
        label->setObjectName("chrome-accessory");
        label->setMinimumSize(300, 36);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet("color: white; background: rgb(52, 120, 246); border-radius: 8px;");
        return label;
    });
    // The assignment publishes the configuration; changes to the copy alone do not reach the
    // shell.
    modules.configuration = next;
    // Searches by object name on each poll, because the label does not exist until the shell has
    // called the factory above.
    auto accessoryShown = [] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->objectName() == "chrome-accessory" && widget->isVisible()) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(accessoryShown));
    shellAppPause(600);
    shellAppSaveScreenshot("chrome-accessory-later");
}

} // namespace
