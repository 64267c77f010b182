#include "AppWindowStores.h"
#include "OnboardingServices.h"
#include "RootScreenshot.h"
#include "RunTask.h"
#include "ViewInput.h"

#include "Services/AIConnectionOptionSelection.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "UnusedBrowser.h"
#include "Views/Components/SecretKeyField.h"
#include "Views/Components/WindowPlacement.h"
#include "Views/Onboarding/Carousel/AIProviderCarousel.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselStage.h"
#include "Views/Onboarding/Controls/OnboardingCloseButton.h"
#include "Views/Onboarding/Controls/OnboardingIconLabel.h"
#include "Views/Onboarding/Controls/OnboardingPrimaryButton.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindow.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "Views/Onboarding/Steps/AIOnboardingConnectionPanel.h"
#include "Views/Onboarding/Steps/AIOnboardingStep.h"
#include "Views/Onboarding/Steps/APIKeyOnboardingForm.h"
#include "Views/Onboarding/Steps/OpenAIOnboardingLoginControl.h"
#include "Views/OrvaneViewContext.h"
#include "Views/Settings/Components/SettingsProviderRow.h"
#include "Views/Settings/OrvaneSettingsWindow.h"
#include "Views/Settings/OrvaneSettingsWindowController.h"
#include "Views/Settings/Pages/AISettingsPage.h"
#include "Views/Settings/SettingsRootView.h"
#include "Views/Settings/SettingsWindowFrame.h"
#include "WaitUntil.h"
#include "Xdotool.h"
#include "linux/BootTimeClock.h"
#include "linux/qt/QtPlainTextPasteboard.h"
#include "linux/x11/X11DesktopCompositing.h"
#include "linux/x11/XcbConnection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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

void appWindowsSettle(int milliseconds = 400)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool composited()
{
    return qEnvironmentVariable("COMPOSITOR") == "true";
}

QImage saveScreenshot(const QString& name)
{
    appWindowsSettle();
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
    BootTimeClock clock;
    TarrowFrameClock frameClock{clock};
    QtPlainTextPasteboard pasteboard;
    UnusedBrowser browser;
    OrvaneViewContext context{clock, frameClock, [] { return Date::now(); }, pasteboard, browser, {}};
    OnboardingServices onboarding{stores, clock};

    OnboardingWindowController::Services onboardingServices()
    {
        return onboarding.controllerServices(stores, compositing, context);
    }
};

// The setup window's backdrop is dark teal: more blue than red, and dark.
bool isSetupBackdrop(const QColor& color)
{
    return color.blue() > color.red() + 8 && color.lightness() < 60;
}

TEST_F(AppWindowsTest, SettingsWindowClosesWithAltF4AndReopensWhereItWas)
{
    int quits = 0;
    auto controller = std::make_unique<OrvaneSettingsWindowController>(stores.services({.onQuit = [&] { ++quits; }}));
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
    appWindowsSettle();
    EXPECT_EQ(window.geometry(), firstGeometry) << "reopened where it was left";
    saveScreenshot("settings-dark");

    xdotool({"key", "--clearmodifiers", "ctrl+q"});
    ASSERT_TRUE(waitUntil([&] { return quits == 1; })) << "Ctrl+Q runs the quit callback";

    // Moved by the person, then the application ends and starts again: the client area comes
    // back exactly, not lowered by the title bar.
    window.move(window.pos() + QPoint(37, 23));
    ASSERT_TRUE(waitUntil([&] { return window.geometry().topLeft() != firstGeometry.topLeft(); }));
    appWindowsSettle();
    const QRect movedGeometry = window.geometry();
    controller->close();
    controller.reset();

    OrvaneSettingsWindowController restarted(stores.services());
    restarted.bringForward();
    ASSERT_TRUE(waitUntil([&] { return isActive(restarted.window()); }));
    appWindowsSettle();
    EXPECT_EQ(restarted.window().geometry(), movedGeometry);
}

TEST_F(AppWindowsTest, ASavedFrameFarLargerThanTheScreenOpensWithinItWithItsTitleBarOnScreen)
{
    const QString screenName = QGuiApplication::primaryScreen()->name();
    stores.defaults.trySet(SettingsWindowFrame::defaultsKey,
                           SettingsWindowFrame{QRect(-1995, -2459, 500000, 400000), screenName}.toDefaultsValue());
    OrvaneSettingsWindowController controller(stores.services());
    controller.bringForward();
    QWidget& window = controller.window();
    ASSERT_TRUE(waitUntil([&] { return isActive(window); }));
    appWindowsSettle();
    const QRect available = window.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.geometry())) << "the client area lies within the screen";
    EXPECT_GE(window.frameGeometry().top(), available.top()) << "the title bar is on the screen";
    saveScreenshot("settings-from-a-damaged-frame");
    controller.close();

    const auto stored = stores.defaults.value(SettingsWindowFrame::defaultsKey);
    ASSERT_TRUE(stored);
    const auto saved = SettingsWindowFrame::fromDefaultsValue(*stored);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(window.screen()->geometry().contains(saved->clientGeometry)) << "the frame saved back fits";
}

TEST_F(AppWindowsTest, SettingsAIPageShowsTheConnectionsAndARowOpensItsPage)
{
    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::dark);
    OrvaneSettingsWindowController controller(stores.services());
    controller.bringForward();
    QWidget& window = controller.window();
    ASSERT_TRUE(waitUntil([&] { return isActive(window); }));
    auto* navigator = dynamic_cast<SettingsRootView*>(static_cast<OrvaneSettingsWindow&>(window).content());
    ASSERT_NE(navigator, nullptr);
    navigator->navigate(SettingsCategory::ai);
    auto* page = dynamic_cast<AISettingsPage*>(navigator->page());
    ASSERT_NE(page, nullptr);

    stores.aiConfiguration.openAIChatGPTConnection.set(ChatGPTConnectionState{ChatGPTConnectionState::Connecting{}});
    stores.aiConfiguration.setTokenDraft(AIProvider::gemini, "AIza-test");
    ASSERT_TRUE(runTask(stores.aiConfiguration.saveToken(AIProvider::gemini, true)));
    saveScreenshot("settings-ai-page-dark");

    SettingsProviderRow* row = page->row(AIConnectionOption::claude);
    const QPoint centre = row->mapToGlobal(row->rect().center());
    movePointerTo(centre);
    xdotool({"click", "1"});
    ASSERT_TRUE(waitUntil([&] { return navigator->navigation().detail().has_value(); }));
    EXPECT_EQ(*navigator->navigation().detail(), SettingsRoute::aiConnection(AIConnectionOption::claude));
    EXPECT_EQ(navigator->title()->text(), "Claude");
    saveScreenshot("settings-ai-connection-dark");
    navigator->goBack();

    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::light);
    activate(AIConnectionOption::gemini, stores.preferences);
    saveScreenshot("settings-ai-page-light");
    controller.close();
}

// Down, Return or the keypad's Enter in the search field go to the first category listed and
// show its page with the keyboard in the list; with nothing listed they do nothing.
TEST_F(AppWindowsTest, SettingsSearchKeysMoveToTheFirstMatchAndShowItsPage)
{
    OrvaneSettingsWindowController controller(stores.services());
    controller.bringForward();
    QWidget& window = controller.window();
    ASSERT_TRUE(waitUntil([&] { return isActive(window); }));
    auto* navigator = dynamic_cast<SettingsRootView*>(static_cast<OrvaneSettingsWindow&>(window).content());
    ASSERT_NE(navigator, nullptr);
    QLineEdit* search = navigator->searchField();

    const auto searchFor = [&](const QString& query) {
        movePointerTo(search->mapToGlobal(search->rect().center()));
        xdotool({"click", "1"});
        ASSERT_TRUE(waitUntil([&] { return search->hasFocus(); }));
        xdotool({"key", "--clearmodifiers", "ctrl+a"});
        xdotool({"type", "--delay", "10", query});
        ASSERT_TRUE(waitUntil([&] { return search->text() == query; }));
    };
    struct Case {
        QString query;
        QString key;
        SettingsCategory expected;
        QString title;
    };
    const Case cases[] = {
        {"display", "Down", SettingsCategory::appearance, "Appearance"},
        {"up", "Return", SettingsCategory::general, "General"},
        {"API KEY", "KP_Enter", SettingsCategory::ai, "AI"},
    };
    std::size_t steps = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.query.toStdString() + " then " + each.key.toStdString());
        searchFor(each.query);
        xdotool({"key", each.key});
        ASSERT_TRUE(waitUntil([&] {
            return navigator->navigation().selectedCategory() == each.expected && navigator->categoryList()->hasFocus();
        }));
        EXPECT_EQ(navigator->title()->text(), each.title);
        EXPECT_EQ(navigator->categoryList()->currentItem()->text(), each.title);
        EXPECT_EQ(search->text(), each.query) << "the list stays filtered";
        EXPECT_EQ(navigator->navigation().backHistory().size(), ++steps) << "one history step";
    }
    saveScreenshot("settings-search-enter-first-match");

    searchFor("zzz");
    xdotool({"key", "Return"});
    xdotool({"key", "Down"});
    appWindowsSettle(200);
    EXPECT_EQ(navigator->navigation().selectedCategory(), SettingsCategory::ai);
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(navigator->navigation().backHistory().size(), steps);
    controller.close();
}

TEST_F(AppWindowsTest, OnboardingWindowIsRoundedItsCloseButtonClosesItAndItDrags)
{
    EXPECT_EQ(compositing.isCompositing(), composited());
    OnboardingWindowController controller(onboardingServices(), [] {});
    controller.show(OnboardingStep::welcome);
    auto& window = static_cast<OnboardingWindow&>(controller.window());
    ASSERT_TRUE(waitUntil([&] { return isActive(window); }));
    EXPECT_EQ(window.isTranslucent(), composited());

    const QImage screen = saveScreenshot("onboarding");
    const QRect frame = window.geometry();
    EXPECT_EQ(frame, WindowPlacement::centred(window.screen()->availableGeometry(), QSize(800, 520)))
        << "centred on the screen under the pointer";
    EXPECT_TRUE(isSetupBackdrop(screen.pixelColor(frame.topLeft() + QPoint(22, 22))));
    EXPECT_FALSE(isSetupBackdrop(screen.pixelColor(frame.topLeft()))) << "the corners are cut round";

    // Dragging the background (beside the close button, clear of the step) moves the window.
    const QPoint grab = frame.topLeft() + QPoint(150, 60);
    movePointerTo(grab);
    xdotool({"mousedown", "1"});
    appWindowsSettle(150);
    xdotool({"mousemove", "--sync", QString::number(grab.x() - 120), QString::number(grab.y() + 60)});
    appWindowsSettle(150);
    xdotool({"mousemove", "--sync", QString::number(grab.x() - 150), QString::number(grab.y() + 80)});
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(waitUntil([&] { return window.geometry().topLeft() != frame.topLeft(); })) << "dragged";

    ASSERT_TRUE(waitUntil([&] { return isActive(window); }));
    xdotool({"key", "Escape"});
    appWindowsSettle(200);
    EXPECT_TRUE(window.isVisible()) << "Escape is the shortcut recorder's, not the window's";
    QWidget* close = controller.view()->closeButton();
    const QPoint centre = close->mapToGlobal(close->rect().center());
    movePointerTo(centre);
    xdotool({"click", "1"});
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); })) << "the close button closes the window";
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
    OnboardingWindowController controller(onboardingServices(), [] {});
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
    EXPECT_TRUE(isSetupBackdrop(screen.pixelColor(frame.topLeft() + QPoint(22, 22))));
    EXPECT_FALSE(isSetupBackdrop(screen.pixelColor(frame.topLeft() + QPoint(1, 1))));

    xdotool({"key", "--clearmodifiers", "alt+F4"});
    ASSERT_TRUE(waitUntil([&] { return !remade.isVisible(); })) << "the new window takes keys too";
    picom.terminate();
    picom.waitForFinished(5000);
}

} // namespace

namespace {

// The setup window at its AI step, used with xdotool as a person would.
struct OnboardingAIStepTest : AppWindowsTest {
    OnboardingWindowController controller{onboardingServices(), [] {}};

    OnboardingView& page() const { return *controller.view(); }
    OnboardingWindow& window() const { return static_cast<OnboardingWindow&>(controller.window()); }
    AIOnboardingConnectionPanel& panel() const { return *findView<AIOnboardingStep>(&page())->panel(); }
    AIProviderCarouselStage& stage() const { return *panel().carousel()->stage(); }

    void open(AIConnectionOption option)
    {
        activate(option, stores.preferences);
        controller.show(OnboardingStep::ai);
        ASSERT_TRUE(waitUntil([&] { return isActive(window()); }));
        appWindowsSettle(300);
    }

    static void pointerTo(QPoint point) { movePointerTo(point); }

    // Presses in the middle of the stage, moves `distance` in steps of 5 over about 150 ms, rests
    // `pause` ms and releases. `whileHeld` runs before the release.
    void dragStage(int distance, int pause, const std::function<void()>& whileHeld = {})
    {
        const QPoint start = stage().mapToGlobal(stage().rect().center());
        pointerTo(start);
        xdotool({"mousedown", "1"});
        appWindowsSettle(50);
        const int steps = std::abs(distance) / 5;
        for (int step = 1; step <= steps; ++step) {
            pointerTo(start + QPoint(distance * step / steps, 0));
            appWindowsSettle(10);
        }
        appWindowsSettle(pause);
        if (whileHeld) {
            whileHeld();
        }
        xdotool({"mouseup", "1"});
        appWindowsSettle(100);
    }
};

TEST_F(OnboardingAIStepTest, DragsStepOnceOnlyWhenTheyGoFarEnough)
{
    open(AIConnectionOption::gemini);
    // A 30-point drag held still before the release leaves the choice.
    dragStage(-30, 300);
    EXPECT_EQ(connectionOption(stores.preferences), AIConnectionOption::gemini);
    EXPECT_EQ(stage().dragOffset(), 0);

    // A 60-point drag to the left steps once, to the next connection.
    dragStage(-60, 0);
    ASSERT_TRUE(waitUntil([&] { return connectionOption(stores.preferences) == AIConnectionOption::claude; }));
    appWindowsSettle(600);
    EXPECT_EQ(connectionOption(stores.preferences), AIConnectionOption::claude) << "one step only";
    EXPECT_EQ(dynamic_cast<APIKeyOnboardingForm*>(panel().details())->provider(), AIProvider::claude);

    // Mid-drag, 75 points to the right.
    dragStage(75, 100, [] { saveScreenshot("onboarding-ai-carousel-mid-drag"); });
    ASSERT_TRUE(waitUntil([&] { return connectionOption(stores.preferences) == AIConnectionOption::gemini; }));
}

TEST_F(OnboardingAIStepTest, ReturnInTheKeyFieldPressesContinue)
{
    open(AIConnectionOption::openRouter);
    auto* form = dynamic_cast<APIKeyOnboardingForm*>(panel().details());
    ASSERT_NE(form, nullptr);
    pointerTo(form->keyField()->mapToGlobal(form->keyField()->rect().center()));
    xdotool({"click", "1"});
    ASSERT_TRUE(waitUntil([&] { return form->keyField()->hasFocus(); }));

    // Nothing typed: Return does nothing, the window stays.
    xdotool({"key", "Return"});
    appWindowsSettle(300);
    EXPECT_TRUE(window().isVisible());

    xdotool({"type", "--delay", "5", "sk-or-v1-typed"});
    ASSERT_TRUE(waitUntil([&] { return page().primaryButton()->isEnabled(); }));
    EXPECT_EQ(stores.aiConfiguration.tokenDrafts().at(AIProvider::openRouter), "sk-or-v1-typed");
    saveScreenshot("onboarding-ai-key-typed");
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return page().flow().step() == OnboardingStep::action; }))
        << "Continue saved the key and moved on";
    EXPECT_TRUE(stores.aiConfiguration.configuredTokenProviders().contains(AIProvider::openRouter));
    EXPECT_EQ(stores.keychain.items().at("openRouter"), "sk-or-v1-typed");
}

TEST_F(OnboardingAIStepTest, EveryConnectionAndSignInStateAsAPersonSeesIt)
{
    open(AIConnectionOption::openAIAPIKey);
    const struct {
        AIConnectionOption option;
        const char* name;
        std::string error;
    } keyConnections[] = {
        {AIConnectionOption::openAIAPIKey, "openai", "Enter the OpenAI API key to continue."},
        {AIConnectionOption::openRouter, "openrouter", "Enter the OpenRouter API key to continue."},
        {AIConnectionOption::gemini, "gemini",
         "Keyring error: The Secret Service refused to store the item because the collection is locked."},
        {AIConnectionOption::claude, "claude", "Enter the Claude API key to continue."},
    };
    for (const auto& connection : keyConnections) {
        activate(connection.option, stores.preferences);
        appWindowsSettle(400);
        stores.aiConfiguration.feedback = CredentialFeedback{connection.error, true};
        const QImage screen = saveScreenshot(QString("onboarding-ai-") + connection.name);
        auto* form = dynamic_cast<APIKeyOnboardingForm*>(panel().details());
        ASSERT_NE(form, nullptr) << connection.name;
        EXPECT_TRUE(form->errorLine()->isVisible()) << connection.name;
        // The error line sits inside the window, above the footer.
        const QRect line(form->errorLine()->mapTo(&window(), QPoint(0, 0)), form->errorLine()->size());
        EXPECT_TRUE(window().rect().contains(line)) << connection.name;
    }

    activate(AIConnectionOption::chatGPT, stores.preferences);
    appWindowsSettle(400);
    const struct {
        const char* name;
        ChatGPTConnectionState state;
    } signIn[] = {
        {"signed-out", {ChatGPTConnectionState::Disconnected{}}},
        {"waiting", {ChatGPTConnectionState::Connecting{}}},
        {"signed-in", {ChatGPTConnectionState::Connected{"person@example.com", "plus"}}},
        {"failed", {ChatGPTConnectionState::Failed{"The sign-in did not finish in time. Try again."}}},
    };
    for (const auto& state : signIn) {
        stores.aiConfiguration.openAIChatGPTConnection = state.state;
        saveScreenshot(QString("onboarding-ai-chatgpt-") + state.name);
        EXPECT_NE(dynamic_cast<OpenAIOnboardingLoginControl*>(panel().details()), nullptr);
    }
    EXPECT_TRUE(page().primaryButton()->isEnabled() == false) << "failed: not signed in";
    controller.close();
}

} // namespace
