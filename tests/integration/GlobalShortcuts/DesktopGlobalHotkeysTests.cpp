// The shell's global shortcuts in a Wayland session, through the registrar that chooses between
// the X grabs (a fake here) and the desktop portal (a fake portal on the test's own session bus):
// the session is created, the shortcuts bound with the stored shortcut as preferred trigger and
// the grabs let go, the desktop's activation toggles the panel, the keys the desktop assigned
// reach the Shortcuts page, whose button opens the desktop's dialog; and the fallbacks: no portal,
// a portal whose desktop binds none, the person's cancel, a portal that leaves, an X11 session.
#include "../../opentarrow/TarrowKit/System/FakeTarrowDisplayIdentities.h"
#include "../../opentarrow/TarrowSurface/FakeTarrowScreens.h"

#include "Services/AppPreferencesStore.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/System/HotkeyController.h"
#include "Views/Components/DesktopShortcutText.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "Views/Settings/Pages/SettingsHotkeyRecorder.h"
#include "Views/Settings/Pages/ShortcutsSettingsPage.h"
#include "fake/FakeActivationPolicy.h"
#include "fake/FakeGlobalHotkeyRegistrar.h"
#include "fake/InMemoryUserDefaults.h"
#include "fake/ManualClock.h"
#include "linux/desktop/DesktopGlobalHotkeys.h"
#include "linux/desktop/KGlobalAccelShortcuts.h"
#include "linux/desktop/PortalGlobalShortcuts.h"

#include "FakeKGlobalAccel.h"
#include "FakeShortcutsPortal.h"
#include "FakeTarrowSurface.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = GlobalHotkeyBinding::Kind;

// The shell as the program runs it, its shortcuts on `DesktopGlobalHotkeys` over fake grabs.
class DesktopShortcutsTest : public testing::Test {
protected:
    void TearDown() override
    {
        page.reset();
        coordinator.reset();
        hotkeys.reset();
        runEventLoopFor(20);
    }

    void startShell(bool waylandSession = true)
    {
        TarrowPreferenceStorage::install(shellDefaults);
        screens.setScreens({FakeTarrowScreens::screen("DP-1", QRect(0, 0, 1280, 800))});
        hotkeys = std::make_unique<DesktopGlobalHotkeys>(
            grabs, waylandSession,
            [this] {
                ++portalsMade;
                const QString name = QStringLiteral("orvane-desktop-shortcuts-%1").arg(++connections);
                return std::make_unique<PortalGlobalShortcuts>(
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, name), "org.orvane.Orvane");
            },
            [this]() -> std::unique_ptr<KGlobalAccelShortcuts> {
                if (!asksKDE) {
                    return nullptr;
                }
                const QString name = QStringLiteral("orvane-kde-shortcuts-%1").arg(++connections);
                return KGlobalAccelShortcuts::connect(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name));
            });
        TarrowConfiguration configuration;
        configuration.branding.hostName = "Orvane";
        coordinator = std::make_unique<AppCoordinator>(
            AppCoordinator::Environment{clock, screens, identities, activationPolicy}, std::make_unique<AppState>(),
            std::make_unique<HotkeyController>(*hotkeys), configuration,
            [this](ModuleHost&, AppState&, std::shared_ptr<CoordinatorBox>) {
                auto fake = std::make_unique<FakeTarrowSurface>();
                surface = fake.get();
                return fake;
            });
        coordinator->start();
        runEventLoopFor(20);
    }

    // The Shortcuts page of the settings window on the shell's state.
    SettingsHotkeyRecorder& openShortcutsPage()
    {
        page = std::make_unique<ShortcutsSettingsPage>(coordinator->appState(), preferences);
        page->resize(600, 500);
        page->show();
        QCoreApplication::processEvents();
        return *page->hotkeyRecorder();
    }

    AppState& state() { return coordinator->appState(); }
    bool bindingIs(Kind kind)
    {
        return waitUntil([&] { return state().hotkeyBinding().kind == kind; }, 5000);
    }

    InMemoryUserDefaults shellDefaults;
    InMemoryUserDefaults appDefaults;
    AppPreferencesStore preferences{appDefaults, [] { return OutputLanguagePreference::english; }};
    ManualClock clock;
    FakeTarrowScreens screens;
    FakeTarrowDisplayIdentities identities;
    FakeActivationPolicy activationPolicy;
    FakeGlobalHotkeyRegistrar grabs;
    std::unique_ptr<DesktopGlobalHotkeys> hotkeys;
    std::unique_ptr<AppCoordinator> coordinator;
    FakeTarrowSurface* surface = nullptr;
    std::unique_ptr<ShortcutsSettingsPage> page;
    int portalsMade = 0;
    int connections = 0;
    // Whether KDE's shortcut service is asked where the portal binds no key.
    bool asksKDE = false;
};

TEST_F(DesktopShortcutsTest, TheDesktopBindsTheShortcutItsActivationTogglesAndThePageShowsItsKeys)
{
    FakeShortcutsPortal portal({.version = 2});
    startShell();
    // The grabs hold the shortcut from the start, as far as an X11 app has the focus.
    ASSERT_EQ(grabs.held.size(), 1u);
    ASSERT_TRUE(bindingIs(Kind::desktop));

    EXPECT_EQ(portal.count("CreateSession"), 1);
    EXPECT_EQ(portal.applicationID, "org.orvane.Orvane");
    ASSERT_EQ(portal.bound.size(), 1u);
    EXPECT_EQ(portal.bound[0].id, "toggle-panel");
    EXPECT_EQ(portal.bound[0].description, "Show Orvane");
    EXPECT_EQ(portal.bound[0].preferredTrigger, "CTRL+ALT+space") << "the stored shortcut, Ctrl+Alt+Space";
    EXPECT_TRUE(grabs.held.empty()) << "the grabs are let go once the desktop binds the shortcut";
    EXPECT_EQ(state().desktopHotkeyTrigger(), "Ctrl+Alt+Space");
    EXPECT_TRUE(state().hotkeyRegistrationFailures().empty());

    // The desktop's activation toggles the panel as the shortcut does.
    surface->transitions.clear();
    portal.activate("toggle-panel");
    ASSERT_TRUE(waitUntil([&] { return surface->state() == TarrowState::expanded; }, 5000));
    portal.activate("toggle-panel");
    ASSERT_TRUE(waitUntil([&] { return surface->state() == TarrowState::compact; }, 5000));
    EXPECT_EQ(surface->moves(), (std::vector{FakeTarrowSurface::Move::expand, FakeTarrowSurface::Move::compact}));

    // The Shortcuts page shows the desktop's keys, follows its changes, and its button asks for
    // the desktop's dialog rather than recording.
    SettingsHotkeyRecorder& row = openShortcutsPage();
    EXPECT_EQ(row.button()->text(), "Ctrl+Alt+Space");
    EXPECT_EQ(row.subtitleLabel()->text(), "Set by your desktop. Click to change it there.");
    portal.changeTrigger("toggle-panel", "Meta+Shift+O");
    ASSERT_TRUE(waitUntil([&] { return row.button()->text() == "Meta+Shift+O"; }, 5000));
    row.button()->click();
    ASSERT_TRUE(waitUntil([&] { return portal.count("ConfigureShortcuts") == 1; }, 5000));
    EXPECT_FALSE(state().isRecordingHotkey());
    QDir().mkpath(GLOBAL_SHORTCUTS_SCREENSHOT_FOLDER);
    EXPECT_TRUE(page->grab().save(QString(GLOBAL_SHORTCUTS_SCREENSHOT_FOLDER) + "/shortcuts-page-desktop-binds.png"));
}

// Debian 12's portal (1.16) has version 1: no dialog to open, so the page says where the keys are
// changed and the button says so too.
TEST_F(DesktopShortcutsTest, AVersionOnePortalHasNoDialogToOpen)
{
    FakeShortcutsPortal portal({.version = 1, .hasRegistry = false});
    startShell();
    ASSERT_TRUE(bindingIs(Kind::desktop));
    EXPECT_FALSE(state().hotkeyBinding().desktopCanConfigure);

    SettingsHotkeyRecorder& row = openShortcutsPage();
    EXPECT_EQ(row.subtitleLabel()->text(), "Set by your desktop, in its keyboard settings.");
    row.button()->click();
    ASSERT_TRUE(waitUntil([&] { return row.messageLabel()->isVisible(); }, 5000));
    EXPECT_EQ(row.messageLabel()->text()->text(), "Change this shortcut in your desktop’s keyboard settings.");
    EXPECT_EQ(portal.count("ConfigureShortcuts"), 0);
}

// Without a portal that binds shortcuts, the grabs stay, and the page names the command to bind.
TEST_F(DesktopShortcutsTest, WithoutThePortalTheGrabsStayAndThePageNamesTheCommand)
{
    for (const bool portalWithoutInterface : {false, true}) {
        SCOPED_TRACE(portalWithoutInterface ? "a portal that binds no shortcuts" : "no portal");
        std::unique_ptr<FakeShortcutsPortal> portal;
        if (portalWithoutInterface) {
            portal = std::make_unique<FakeShortcutsPortal>(FakeShortcutsPortal::Options{.version = std::nullopt});
        }
        grabs.held.clear();
        startShell();
        ASSERT_TRUE(waitUntil([&] { return portalsMade == 1; }, 5000));
        runEventLoopFor(200);
        EXPECT_EQ(state().hotkeyBinding(), GlobalHotkeyBinding{.kind = Kind::grabbedForXWindows});
        ASSERT_EQ(grabs.held.size(), 1u);
        const std::uint32_t toggle = grabs.held.begin()->first;
        if (portal) {
            EXPECT_EQ(portal->count("CreateSession"), 0);
        }

        surface->transitions.clear();
        grabs.press(toggle);
        ASSERT_TRUE(waitUntil([&] { return surface->state() == TarrowState::expanded; }, 5000));

        SettingsHotkeyRecorder& row = openShortcutsPage();
        EXPECT_EQ(row.button()->text(), "Ctrl+Alt+Space");
        EXPECT_EQ(row.subtitleLabel()->text().toStdString(),
                  "Works while an X11 app is in front. To use it in every app, bind " + DesktopShortcutText::shown()
                      + " to a key in your desktop’s keyboard settings.");
        if (!portalWithoutInterface) {
            QDir().mkpath(GLOBAL_SHORTCUTS_SCREENSHOT_FOLDER);
            EXPECT_TRUE(
                page->grab().save(QString(GLOBAL_SHORTCUTS_SCREENSHOT_FOLDER) + "/shortcuts-page-x11-apps-only.png"));
        }
        page.reset();
        coordinator.reset();
        hotkeys.reset();
        portalsMade = 0;
    }
}

// A portal that answers the binding with no key (Debian 12's KDE lists no shortcut at all; a
// desktop may also list it without keys) has bound nothing: the grabs stay and the page gives the
// grab's advice. A key the person gives it later in the desktop's settings moves the shortcut to
// the desktop; taking the key away there brings the grabs back.
TEST_F(DesktopShortcutsTest, ABindingWithoutAKeyKeepsTheGrabsUntilTheDesktopReportsOne)
{
    for (const bool listsNothing : {true, false}) {
        SCOPED_TRACE(listsNothing ? "no shortcut listed" : "listed without keys");
        FakeShortcutsPortal portal({.version = 1, .hasRegistry = false, .listsNothing = listsNothing});
        portal.assigned["toggle-panel"] = "";
        grabs.held.clear();
        startShell();
        ASSERT_TRUE(waitUntil([&] { return portal.count("BindShortcuts") == 1; }, 5000));
        runEventLoopFor(300);
        EXPECT_EQ(state().hotkeyBinding(), GlobalHotkeyBinding{.kind = Kind::grabbedForXWindows});
        ASSERT_EQ(grabs.held.size(), 1u) << "the grabs stay";
        SettingsHotkeyRecorder& row = openShortcutsPage();
        EXPECT_EQ(row.button()->text(), "Ctrl+Alt+Space");
        EXPECT_EQ(row.subtitleLabel()->text().toStdString(),
                  "Works while an X11 app is in front. To use it in every app, bind " + DesktopShortcutText::shown()
                      + " to a key in your desktop’s keyboard settings.");

        portal.changeTrigger("toggle-panel", "Meta+Shift+O");
        ASSERT_TRUE(bindingIs(Kind::desktop));
        EXPECT_TRUE(grabs.held.empty());
        EXPECT_EQ(state().desktopHotkeyTrigger(), "Meta+Shift+O");

        portal.changeTrigger("toggle-panel", "");
        ASSERT_TRUE(bindingIs(Kind::grabbedForXWindows));
        EXPECT_EQ(grabs.held.size(), 1u) << "the grabs are back";
        page.reset();
        coordinator.reset();
        hotkeys.reset();
        runEventLoopFor(20);
    }
}

// Where the portal binds no key (there is none here; Debian 12's KDE gives none), KDE's own
// shortcut service binds the shortcut, for every window: the grabs let go, its press toggles the
// panel, the page says the desktop sets it and follows the person's change there, a key taken
// away there brings the grabs back, and the action is let go when Orvane ends.
TEST_F(DesktopShortcutsTest, KDEsShortcutServiceBindsTheShortcutWhereThePortalBindsNoKey)
{
    FakeKGlobalAccel kde;
    asksKDE = true;
    startShell();
    ASSERT_TRUE(bindingIs(Kind::desktop));
    EXPECT_TRUE(grabs.held.empty());
    EXPECT_EQ(kde.present["toggle-panel"], (Qt::CTRL | Qt::ALT | Qt::Key_Space).toCombined());
    EXPECT_EQ(state().desktopHotkeyTrigger(), "Ctrl+Alt+Space");
    EXPECT_FALSE(state().hotkeyBinding().desktopCanConfigure);

    surface->transitions.clear();
    kde.press("toggle-panel");
    ASSERT_TRUE(waitUntil([&] { return surface->state() == TarrowState::expanded; }, 5000));

    SettingsHotkeyRecorder& row = openShortcutsPage();
    EXPECT_EQ(row.button()->text(), "Ctrl+Alt+Space");
    EXPECT_EQ(row.subtitleLabel()->text(), "Set by your desktop, in its keyboard settings.");
    kde.change("toggle-panel", (Qt::META | Qt::SHIFT | Qt::Key_O).toCombined());
    ASSERT_TRUE(waitUntil([&] { return row.button()->text() == "Meta+Shift+O"; }, 5000));
    kde.change("toggle-panel", 0);
    ASSERT_TRUE(bindingIs(Kind::grabbedForXWindows));
    EXPECT_EQ(grabs.held.size(), 1u) << "the grabs are back";

    page.reset();
    coordinator.reset();
    hotkeys.reset();
    EXPECT_TRUE(waitUntil([&] { return !kde.inactive.empty(); }, 5000));
}

// The person cancels the desktop's dialog: the grabs stay for this run.
TEST_F(DesktopShortcutsTest, ThePersonsCancelKeepsTheGrabs)
{
    FakeShortcutsPortal portal({.version = 1, .holdsBind = true});
    startShell();
    ASSERT_TRUE(waitUntil([&] { return portal.isHoldingBind(); }, 5000));
    EXPECT_EQ(grabs.held.size(), 1u) << "the grabs work while the desktop asks";
    EXPECT_EQ(state().hotkeyBinding().kind, Kind::grabbedForXWindows);

    portal.answerBind(1);
    runEventLoopFor(200);
    EXPECT_EQ(state().hotkeyBinding().kind, Kind::grabbedForXWindows);
    EXPECT_EQ(grabs.held.size(), 1u);
    EXPECT_EQ(portal.count("CreateSession"), 1) << "not asked again in this run";
}

// The portal leaves the bus: its session went with it, and the shortcut is grabbed again.
TEST_F(DesktopShortcutsTest, APortalThatLeavesGivesTheShortcutBackToTheGrabs)
{
    auto portal = std::make_unique<FakeShortcutsPortal>(FakeShortcutsPortal::Options{.version = 1});
    startShell();
    ASSERT_TRUE(bindingIs(Kind::desktop));
    ASSERT_TRUE(grabs.held.empty());

    portal.reset();
    ASSERT_TRUE(bindingIs(Kind::grabbedForXWindows));
    ASSERT_EQ(grabs.held.size(), 1u);
    EXPECT_EQ(grabs.held.begin()->second.purpose.name, "toggle");
    EXPECT_TRUE(state().hotkeyRegistrationFailures().empty());

    // It comes back: the desktop binds the shortcut again.
    portal = std::make_unique<FakeShortcutsPortal>(FakeShortcutsPortal::Options{.version = 1});
    ASSERT_TRUE(bindingIs(Kind::desktop));
    EXPECT_TRUE(grabs.held.empty());
}

// In an X11 session the grabs work everywhere: the portal is never asked.
TEST_F(DesktopShortcutsTest, AnX11SessionNeverAsksThePortal)
{
    FakeShortcutsPortal portal({.version = 2});
    startShell(/*waylandSession=*/false);
    runEventLoopFor(200);
    EXPECT_EQ(portalsMade, 0);
    EXPECT_TRUE(portal.calls.empty());
    EXPECT_EQ(state().hotkeyBinding(), GlobalHotkeyBinding{});
    EXPECT_EQ(grabs.held.size(), 1u);
}

TEST(DesktopGlobalHotkeysNames, PortalIdsAndTriggers)
{
    EXPECT_EQ(DesktopGlobalHotkeys::portalShortcutID("toggle"), "toggle-panel");
    EXPECT_EQ(DesktopGlobalHotkeys::portalShortcutID("cycle"), "cycle-modules");
    EXPECT_EQ(DesktopGlobalHotkeys::portalShortcutID("module.notes"), "module-notes");

    EXPECT_EQ(DesktopGlobalHotkeys::preferredTrigger(49, 0x900), "CTRL+ALT+space");
    EXPECT_EQ(DesktopGlobalHotkeys::preferredTrigger(40, 0x1B00), "CTRL+ALT+SHIFT+LOGO+k");
    EXPECT_EQ(DesktopGlobalHotkeys::preferredTrigger(96, 0x100), "CTRL+F5");
    EXPECT_EQ(DesktopGlobalHotkeys::preferredTrigger(44, 0x800), "ALT+slash");
    EXPECT_EQ(DesktopGlobalHotkeys::preferredTrigger(36, 0x800), "ALT+Return");
    EXPECT_EQ(DesktopGlobalHotkeys::preferredTrigger(9999, 0x800), "") << "a key outside the shell's keys";
}

} // namespace
