#include "AppWindowStores.h"
#include "RootScreenshot.h"

#include "Domain/AIConnectionOptionSelection.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "Views/Components/WindowPlacement.h"
#include "Views/Onboarding/OnboardingWindow.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "Views/Settings/Components/SettingsProviderRow.h"
#include "Views/Settings/OrvaneSettingsWindow.h"
#include "Views/Settings/OrvaneSettingsWindowController.h"
#include "Views/Settings/Pages/AISettingsPage.h"
#include "Views/Settings/SettingsStackNavigator.h"
#include "linux/X11DesktopCompositing.h"
#include "linux/XcbConnection.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// The settings and setup windows as a person meets them: on an X server with openbox (and
// picom when COMPOSITOR=true), closed with the window manager's Alt+F4 or Escape, and
// photographed whole.
namespace {


void settle(int milliseconds = 400)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

bool composited()
{
    return qEnvironmentVariable("COMPOSITOR") == "true";
}

QImage saveScreenshot(const QString& name)
{
    settle();
    const QImage screen = rootScreenshot();
    EXPECT_FALSE(screen.isNull());
    QDir().mkpath(APP_WINDOWS_SCREENSHOT_FOLDER);
    const QString suffix = qEnvironmentVariable("APP_WINDOWS_SCREENSHOT_SUFFIX");
    EXPECT_TRUE(screen.save(QString(APP_WINDOWS_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png"));
    return screen;
}

bool isActive(const QWidget& window)
{
    return window.isActiveWindow();
}

struct AppWindowsTest : testing::Test {
    AppWindowStores stores;
    XcbConnection connection;
    X11DesktopCompositing compositing{connection};
};

TEST_F(AppWindowsTest, SettingsWindowClosesWithAltF4AndReopensWhereItWas)
{
    int quits = 0;
    auto controller = std::make_unique<OrvaneSettingsWindowController>(
        stores.preferences, stores.aiConfiguration, stores.defaults, TarrowSystemAppearance::shared(), stores.foregroundSurfaces,
        [&] { ++quits; });
    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::light);
    controller->bringForward();
    QWidget& window = controller->window();
    ASSERT_TRUE(waitUntil([&] { return isActive(window); }));
    EXPECT_EQ(window.size(), QSize(760, 620));
    const QRect firstGeometry = window.geometry();
    {
        // Centred on the screen under the pointer (the only screen), within a point.
        const QRect available = window.screen()->availableGeometry();
        EXPECT_LE(std::abs(firstGeometry.center().x() - available.center().x()), 1);
        EXPECT_LE(std::abs(firstGeometry.center().y() - available.center().y()), 1);
    }
    saveScreenshot("settings-light");

    stores.aiConfiguration.setTokenDraft(AIProvider::claude, "typed but not saved");
    xdotool({"key", "--clearmodifiers", "alt+F4"});
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); })) << "Alt+F4 closes the window";
    EXPECT_TRUE(stores.aiConfiguration.tokenDrafts().empty()) << "the close handling ran";

    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::dark);
    controller->bringForward();
    ASSERT_TRUE(waitUntil([&] { return isActive(window); }));
    settle();
    EXPECT_EQ(window.geometry(), firstGeometry) << "reopened where it was left";
    saveScreenshot("settings-dark");

    xdotool({"key", "--clearmodifiers", "ctrl+q"});
    ASSERT_TRUE(waitUntil([&] { return quits == 1; })) << "Ctrl+Q runs the quit callback";

    // Moved by the person, then the application ends and starts again: the client area comes
    // back exactly, not lowered by the title bar.
    window.move(window.pos() + QPoint(37, 23));
    ASSERT_TRUE(waitUntil([&] { return window.geometry().topLeft() != firstGeometry.topLeft(); }));
    settle();
    const QRect movedGeometry = window.geometry();
    controller->close();
    controller.reset();

    OrvaneSettingsWindowController restarted(stores.preferences, stores.aiConfiguration, stores.defaults,
                                             TarrowSystemAppearance::shared(), stores.foregroundSurfaces, [] {});
    restarted.bringForward();
    ASSERT_TRUE(waitUntil([&] { return isActive(restarted.window()); }));
    settle();
    EXPECT_EQ(restarted.window().geometry(), movedGeometry);
}

TEST_F(AppWindowsTest, SettingsAIPageShowsTheConnectionsAndARowOpensItsPage)
{
    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::dark);
    OrvaneSettingsWindowController controller(stores.preferences, stores.aiConfiguration, stores.defaults,
                                              TarrowSystemAppearance::shared(), stores.foregroundSurfaces, [] {});
    controller.bringForward();
    QWidget& window = controller.window();
    ASSERT_TRUE(waitUntil([&] { return isActive(window); }));
    auto* navigator = dynamic_cast<SettingsStackNavigator*>(static_cast<OrvaneSettingsWindow&>(window).content());
    ASSERT_NE(navigator, nullptr);
    auto* page = dynamic_cast<AISettingsPage*>(navigator->root());
    ASSERT_NE(page, nullptr);

    stores.aiConfiguration.openAIChatGPTConnection.set(ChatGPTConnectionState{ChatGPTConnectionState::Connecting{}});
    stores.aiConfiguration.setTokenDraft(AIProvider::gemini, "AIza-test");
    ASSERT_TRUE(stores.aiConfiguration.saveToken(AIProvider::gemini, true));
    saveScreenshot("settings-ai-page-dark");

    SettingsProviderRow* row = page->row(AIConnectionOption::claude);
    const QPoint centre = row->mapToGlobal(row->rect().center());
    xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())});
    xdotool({"click", "1"});
    ASSERT_TRUE(waitUntil([&] { return navigator->currentRoute().has_value(); }));
    EXPECT_EQ(*navigator->currentRoute(), SettingsRoute::aiConnection(AIConnectionOption::claude));
    navigator->back();

    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::light);
    activate(AIConnectionOption::gemini, stores.preferences);
    saveScreenshot("settings-ai-page-light");
    controller.close();
}

TEST_F(AppWindowsTest, OnboardingWindowIsRoundedEscapeClosesItAndItDrags)
{
    EXPECT_EQ(compositing.isCompositing(), composited());
    OnboardingWindowController controller(stores.preferences, stores.aiConfiguration, compositing, stores.foregroundSurfaces);
    controller.show(OnboardingStep::welcome);
    auto& window = static_cast<OnboardingWindow&>(controller.window());
    ASSERT_TRUE(waitUntil([&] { return isActive(window); }));
    EXPECT_EQ(window.isTranslucent(), composited());

    const QImage screen = saveScreenshot("onboarding");
    const QRect frame = window.geometry();
    EXPECT_EQ(frame, WindowPlacement::centred(window.screen()->availableGeometry(), QSize(800, 520)))
        << "centred on the screen under the pointer";
    const QColor canvas(7, 20, 27);
    EXPECT_EQ(screen.pixelColor(frame.center()), canvas);
    EXPECT_NE(screen.pixelColor(frame.topLeft()), canvas) << "the corners are cut round";
    EXPECT_EQ(screen.pixelColor(frame.topLeft() + QPoint(22, 22)), canvas);

    // Dragging the background moves the window.
    const QPoint grab = frame.topLeft() + QPoint(400, 100);
    xdotool({"mousemove", "--sync", QString::number(grab.x()), QString::number(grab.y())});
    xdotool({"mousedown", "1"});
    settle(150);
    xdotool({"mousemove", "--sync", QString::number(grab.x() - 120), QString::number(grab.y() + 60)});
    settle(150);
    xdotool({"mousemove", "--sync", QString::number(grab.x() - 150), QString::number(grab.y() + 80)});
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(waitUntil([&] { return window.geometry().topLeft() != frame.topLeft(); })) << "dragged";

    ASSERT_TRUE(waitUntil([&] { return isActive(window); }));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); })) << "Escape closes the placeholder";
    EXPECT_EQ(controller.selectionBeforePresentation(), std::nullopt) << "the close handling ran";

    controller.show(OnboardingStep::ai);
    ASSERT_TRUE(waitUntil([&] { return isActive(window); }));
    xdotool({"key", "--clearmodifiers", "alt+F4"});
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); })) << "Alt+F4 closes it too";
}

} // namespace

namespace {

int windowDepth(const QWidget& window)
{
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-id", QString::number(window.winId())});
    EXPECT_TRUE(xwininfo.waitForFinished(5000));
    const QString output = QString::fromUtf8(xwininfo.readAllStandardOutput());
    const auto depth = output.indexOf("Depth:");
    return depth < 0 ? -1 : output.mid(depth + 6).section('\n', 0, 0).trimmed().toInt();
}

TEST_F(AppWindowsTest, OnboardingWindowFollowsACompositorThatStartsWhileItIsClosed)
{
    if (composited()) {
        GTEST_SKIP() << "starts its own compositor";
    }
    OnboardingWindowController controller(stores.preferences, stores.aiConfiguration, compositing, stores.foregroundSurfaces);
    auto& window = static_cast<OnboardingWindow&>(controller.window());
    controller.show(OnboardingStep::welcome);
    ASSERT_TRUE(waitUntil([&] { return isActive(window); }));
    EXPECT_FALSE(window.isTranslucent());
    EXPECT_EQ(windowDepth(window), 24);
    controller.close();

    QProcess picom;
    picom.start("picom", {"--backend", "xrender"});
    ASSERT_TRUE(picom.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return compositing.isCompositing(); }, 10000));

    controller.show(OnboardingStep::welcome);
    auto& remade = static_cast<OnboardingWindow&>(controller.window());
    EXPECT_NE(&remade, &window) << "a window made anew for the compositor";
    ASSERT_TRUE(waitUntil([&] { return isActive(remade); }));
    EXPECT_TRUE(remade.isTranslucent());
    EXPECT_EQ(windowDepth(remade), 32) << "the native window is made again with an alpha visual";
    const QImage screen = saveScreenshot("onboarding-after-compositor-start");
    const QRect frame = remade.geometry();
    EXPECT_EQ(screen.pixelColor(frame.center()), QColor(7, 20, 27));
    EXPECT_NE(screen.pixelColor(frame.topLeft() + QPoint(1, 1)), QColor(7, 20, 27));

    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return !remade.isVisible(); })) << "the new window takes keys too";
    picom.terminate();
    picom.waitForFinished(5000);
}

} // namespace
