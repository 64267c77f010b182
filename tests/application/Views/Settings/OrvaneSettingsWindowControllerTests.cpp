#include "../AppWindowStores.h"

#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "Views/Settings/OrvaneSettingsWindowController.h"
#include "Views/Settings/SettingsWindowFrame.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct SettingsWindowTest : testing::Test {
    AppWindowStores stores;
    int quits = 0;

    std::unique_ptr<OrvaneSettingsWindowController> makeController()
    {
        return std::make_unique<OrvaneSettingsWindowController>(stores.services({.onQuit = [this] { ++quits; }}));
    }

    void TearDown() override { TarrowSystemAppearance::shared().setPortalColorScheme(std::nullopt); }
};

TEST_F(SettingsWindowTest, IsBuiltHiddenAndShowsTheSameWindowEachTime)
{
    auto controller = makeController();
    QWidget& window = controller->window();
    EXPECT_EQ(window.windowTitle(), "Orvane Settings");
    EXPECT_EQ(window.size(), QSize(760, 620));
    EXPECT_EQ(window.minimumSize(), QSize(700, 520));
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(controller->isWindowVisible());

    controller->bringForward();
    controller->bringForward();
    EXPECT_TRUE(controller->isWindowVisible());
    EXPECT_EQ(&controller->window(), &window);

    window.showMinimized();
    EXPECT_FALSE(controller->isWindowVisible()) << "a minimised window is not visible to the person";
    EXPECT_FALSE(controller->raiseAfterSignIn());
    controller->bringForward();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(controller->isWindowVisible());
    EXPECT_TRUE(controller->raiseAfterSignIn());
}

TEST_F(SettingsWindowTest, ClosingHidesItCancelsItsSignInAndDropsKeyDrafts)
{
    auto controller = makeController();
    controller->bringForward();
    stores.aiConfiguration.setTokenDraft(AIProvider::gemini, "typed but not saved");
    stores.aiConfiguration.startChatGPTLogin(ChatGPTLoginSource::settings);
    ASSERT_TRUE(stores.isConnecting());

    controller->close();
    EXPECT_FALSE(controller->window().isVisible());
    EXPECT_TRUE(stores.aiConfiguration.tokenDrafts().empty());
    EXPECT_EQ(stores.aiConfiguration.openAIChatGPTConnection(),
              ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}});

    controller->bringForward();
    EXPECT_TRUE(controller->isWindowVisible()) << "the same window opens again";
}

// The drafts are shared with the setup window's AI step: while it shows, a close keeps them,
// whichever window the key was typed into; once it is gone, a close drops them.
TEST_F(SettingsWindowTest, ClosingKeepsKeyDraftsWhileTheSetupWindowShows)
{
    using Surface = ForegroundSurfaceActivationController::Surface;
    auto controller = makeController();
    for (const bool setupFirst : {true, false}) {
        if (setupFirst) {
            stores.foregroundSurfaces.present(Surface::onboarding);
        }
        stores.foregroundSurfaces.present(Surface::settings);
        controller->bringForward();
        if (!setupFirst) {
            stores.foregroundSurfaces.present(Surface::onboarding);
        }
        stores.aiConfiguration.setTokenDraft(AIProvider::claude, "sk-ant-typed");
        controller->close();
        EXPECT_EQ(stores.aiConfiguration.tokenDrafts().at(AIProvider::claude), "sk-ant-typed") << setupFirst;
        stores.foregroundSurfaces.dismiss(Surface::onboarding);
    }
    stores.foregroundSurfaces.present(Surface::settings);
    controller->bringForward();
    controller->close();
    EXPECT_TRUE(stores.aiConfiguration.tokenDrafts().empty());
}

TEST_F(SettingsWindowTest, ClosingLeavesASignInStartedFromOnboarding)
{
    auto controller = makeController();
    controller->bringForward();
    stores.aiConfiguration.startChatGPTLogin(ChatGPTLoginSource::onboarding);
    controller->close();
    EXPECT_TRUE(stores.isConnecting());
    stores.aiConfiguration.cancelChatGPTLogin();
}

TEST_F(SettingsWindowTest, QuitButtonRunsTheQuitCallback)
{
    auto controller = makeController();
    auto* quit = controller->window().findChild<QPushButton*>("quitButton");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), "Quit Orvane");
    quit->click();
    EXPECT_EQ(quits, 1);
}

TEST_F(SettingsWindowTest, PaletteFollowsThePreferenceAndForSystemTheDesktop)
{
    struct Case {
        OrvaneInterfaceAppearance preference;
        std::optional<std::uint32_t> portalScheme;
        TarrowAppearance expected;
    };
    const Case cases[] = {
        {OrvaneInterfaceAppearance::light, 1, TarrowAppearance::light},
        {OrvaneInterfaceAppearance::dark, 2, TarrowAppearance::dark},
        {OrvaneInterfaceAppearance::system, 1, TarrowAppearance::dark},
        {OrvaneInterfaceAppearance::system, 2, TarrowAppearance::light},
    };
    auto controller = makeController();
    for (const Case& c : cases) {
        TarrowSystemAppearance::shared().setPortalColorScheme(c.portalScheme);
        stores.preferences.interfaceAppearance.set(c.preference);
        EXPECT_EQ(controller->appliedAppearance(), c.expected) << rawValue(c.preference) << " " << *c.portalScheme;
        const bool darkWindow = controller->window().palette().color(QPalette::Window).lightnessF() < 0.5;
        EXPECT_EQ(darkWindow, c.expected == TarrowAppearance::dark);
    }

    // Built while the preference already says dark.
    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::dark);
    EXPECT_EQ(makeController()->appliedAppearance(), TarrowAppearance::dark);
}

TEST_F(SettingsWindowTest, KeepsItsClientGeometryAndScreenAcrossControllers)
{
    const QString screenName = QGuiApplication::primaryScreen()->name();
    {
        auto controller = makeController();
        controller->bringForward();
        controller->window().setGeometry(30, 40, 720, 540);
        controller->close();
    }
    const auto stored = stores.defaults.value(SettingsWindowFrame::defaultsKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(SettingsWindowFrame::fromDefaultsValue(*stored),
              (SettingsWindowFrame{QRect(30, 40, 720, 540), screenName}));

    auto restored = makeController();
    EXPECT_EQ(restored->window().geometry(), QRect(30, 40, 720, 540));
}

TEST_F(SettingsWindowTest, AGeometryLargerThanItsScreenIsNotSaved)
{
    auto controller = makeController();
    controller->bringForward();
    controller->window().setGeometry(30, 40, 720, 540);
    controller->close();
    controller->bringForward();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    controller->window().setGeometry(QRect(QPoint(0, 0), screen + QSize(1, 0)));
    controller->close();

    const auto stored = stores.defaults.value(SettingsWindowFrame::defaultsKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(SettingsWindowFrame::fromDefaultsValue(*stored)->clientGeometry, QRect(30, 40, 720, 540));
}

TEST(SettingsWindowFrameTest, StoredValuesThatAreNotAFrameAreIgnored)
{
    using Array = UserDefaultsValue::Array;
    auto number = [](double value) { return UserDefaultsValue{value}; };
    const UserDefaultsValue text{std::string("DP-1")};
    const std::pair<const char*, UserDefaultsValue> cases[] = {
        {"a text", UserDefaultsValue{std::string("0 0 760 620")}},
        {"four members", UserDefaultsValue{Array{number(0), number(0), number(760), number(620)}}},
        {"a fraction", UserDefaultsValue{Array{number(0.5), number(0), number(760), number(620), text}}},
        {"below the minimum", UserDefaultsValue{Array{number(0), number(0), number(699), number(620), text}}},
        {"a screen that is no text",
         UserDefaultsValue{Array{number(0), number(0), number(760), number(620), number(1)}}},
    };
    for (const auto& [name, value] : cases) {
        EXPECT_EQ(SettingsWindowFrame::fromDefaultsValue(value), std::nullopt) << name;
    }
    const SettingsWindowFrame frame{QRect(-20, 35, 700, 520), "DP-1"};
    EXPECT_EQ(SettingsWindowFrame::fromDefaultsValue(frame.toDefaultsValue()), frame);
}

TEST(SettingsWindowFrameTest, OpensWhereItWasLeftWithinItsScreenElseCentredUnderThePointer)
{
    const std::vector<WindowPlacement::Screen> screens{
        {"DP-1", QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)},
        {"HDMI-1", QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)},
        {"eDP-1", QRect(0, 1080, 640, 480), QRect(0, 1080, 640, 480)},
    };
    const int titleBar = SettingsWindowFrame::titleBarRoom;
    const QRect leftOnHdmi(2000, 100, 800, 600);
    struct Case {
        const char* name;
        std::optional<SettingsWindowFrame> saved;
        QPoint pointer;
        std::optional<QRect> expected;
    };
    const Case cases[] = {
        {"first use, pointer on the first screen", std::nullopt, QPoint(10, 10), QRect(580, 245, 760, 620)},
        {"first use, pointer on the second screen", std::nullopt, QPoint(2500, 500), QRect(2180, 202, 760, 620)},
        {"first use, pointer between screens", std::nullopt, QPoint(-50, -50), QRect(580, 245, 760, 620)},
        {"saved on a screen still there", SettingsWindowFrame{leftOnHdmi, "HDMI-1"}, QPoint(10, 10), leftOnHdmi},
        {"saved on a screen that is gone", SettingsWindowFrame{leftOnHdmi, "DP-2"}, QPoint(10, 10),
         QRect(580, 245, 760, 620)},
        {"saved outside its screen's area now", SettingsWindowFrame{QRect(4000, 100, 800, 600), "HDMI-1"},
         QPoint(2500, 500), QRect(2180, 202, 760, 620)},
        {"saved far larger than its screen", SettingsWindowFrame{QRect(-1995, -2459, 500000, 400000), "DP-1"},
         QPoint(10, 10), QRect(0, 30 + titleBar, 1920, 1050 - titleBar)},
        {"saved with its title bar above the screen", SettingsWindowFrame{QRect(300, -200, 800, 600), "DP-1"},
         QPoint(10, 10), QRect(300, 30 + titleBar, 800, 600)},
        {"saved reaching past the screen's corner", SettingsWindowFrame{QRect(3000, 900, 800, 600), "HDMI-1"},
         QPoint(10, 10), QRect(2400, 424, 800, 600)},
        {"saved taller than its screen's free area", SettingsWindowFrame{QRect(2000, 0, 800, 1024), "HDMI-1"},
         QPoint(10, 10), QRect(2000, titleBar, 800, 1024 - titleBar)},
        {"saved on a screen smaller than the least size", SettingsWindowFrame{QRect(10, 1100, 900, 700), "eDP-1"},
         QPoint(10, 10), QRect(0, 1080 + titleBar, 700, 520)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsWindowFrame::openingGeometry(c.saved, screens, c.pointer), c.expected) << c.name;
    }
    EXPECT_EQ(SettingsWindowFrame::openingGeometry(std::nullopt, {}, QPoint()), std::nullopt) << "no screens";
}

} // namespace
