#include "KeyringClock.h"
#include "RunTask.h"
#include "AppWindowStores.h"
#include "LoopbackHttpServer.h"
#include "RootScreenshot.h"
#include "SignInBrowser.h"
#include "UnusedBrowser.h"

#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "DesignSystem/Loading/OrvaneSpinner.h"
#include "ChatGPTAuthKit/HTTPChatGPTModelsClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTTokenClient.h"
#include "Services/AIConnectionOptionSelection.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "Views/Components/OrvaneSelectionPicker.h"
#include "Views/Components/OrvaneSelectionPopover.h"
#include "Views/Components/SecretKeyField.h"
#include "Views/OrvaneViewContext.h"
#include "Views/Settings/Components/AIProviderConnectionEditor.h"
#include "Views/Settings/Components/AIProviderModelEditor.h"
#include "Views/Settings/Components/AIProviderUsageControl.h"
#include "Views/Settings/Components/SettingsProviderRow.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/OrvaneSettingsWindow.h"
#include "Views/Settings/OrvaneSettingsWindowController.h"
#include "Views/Settings/Pages/AIProviderSettingsPage.h"
#include "Views/Settings/Pages/AISettingsPage.h"
#include "Views/Settings/SettingsRootView.h"
#include "linux/BootTimeClock.h"
#include "linux/secrets/LibsecretKeychain.h"
#include "linux/qt/QtNetworkHTTPTransport.h"
#include "linux/qt/QtPlainTextPasteboard.h"

#include "Xdotool.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The connection pages of the settings window as a person meets them: on an X server with
// openbox (and picom when COMPOSITOR=true), inside a private Secret Service, driven with
// xdotool and photographed whole.
namespace {

using Option = AIConnectionOption;

void pause(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void clickOn(const QWidget* widget, QPoint offset = {})
{
    const QPoint point = widget->mapToGlobal(widget->rect().center() + offset);
    xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())});
    pause(80);
    xdotool({"click", "1"});
}

void savePageScreenshot(const QString& name)
{
    pause(400);
    const QImage screen = rootScreenshot();
    ASSERT_FALSE(screen.isNull());
    QDir().mkpath(APP_WINDOWS_SCREENSHOT_FOLDER);
    const QString suffix = qEnvironmentVariable("APP_WINDOWS_SCREENSHOT_SUFFIX");
    EXPECT_TRUE(screen.save(QString(APP_WINDOWS_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png"));
}

// Counts the Return presses that reach a widget, after its children let them through.
struct ReturnCounter : QObject {
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
            ++presses;
        }
        return false;
    }
};

// A view context on the real clock, so spinners turn and pickers scroll as they would.
struct RealViewContext {
    BootTimeClock clock;
    TarrowFrameClock frameClock{clock};
    QtPlainTextPasteboard pasteboard;
    UnusedBrowser browser;
    OrvaneViewContext context{clock, frameClock, [] { return Date::now(); }, pasteboard, browser, {}};
};

// The settings window over some stores, shown, with its AI page at the root of the navigator.
// The shell's state and the services no connection page uses come from fakes.
struct SettingsWindow {
    AppWindowStores shell;
    std::unique_ptr<OrvaneSettingsWindowController> controller;
    SettingsRootView* navigator = nullptr;

    SettingsWindow(AppPreferencesStore& preferences, AIConfigurationStore& configuration, UserDefaults& defaults,
                   ForegroundSurfaceActivationController& foregroundSurfaces, const OrvaneViewContext& context)
        : controller(
            std::make_unique<OrvaneSettingsWindowController>(shell.services({.preferences = &preferences,
                                                                             .aiConfiguration = &configuration,
                                                                             .defaults = &defaults,
                                                                             .foregroundSurfaces = &foregroundSurfaces,
                                                                             .viewContext = &context})))
    {
        controller->bringForward();
        QWidget& window = controller->window();
        EXPECT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
        navigator = dynamic_cast<SettingsRootView*>(static_cast<OrvaneSettingsWindow&>(window).content());
        EXPECT_NE(navigator, nullptr);
        navigator->navigate(SettingsCategory::ai);
    }
    ~SettingsWindow() { controller->close(); }

    QWidget& window() const { return controller->window(); }
    AISettingsPage* aiPage() const { return dynamic_cast<AISettingsPage*>(navigator->page()); }
    AIProviderSettingsPage* page() const { return dynamic_cast<AIProviderSettingsPage*>(navigator->page()); }

    // Opens a connection's page with a click on its row, as a person would.
    AIProviderSettingsPage* openWithClick(Option option)
    {
        clickOn(aiPage()->row(option));
        EXPECT_TRUE(waitUntil([&] { return page() && page()->option() == option && page()->isVisible(); }));
        pause(150);
        return page();
    }
};

std::string tokenAnswer()
{
    const nlohmann::json identity = {{std::string(ChatGPTOAuthEndpoints::authClaimName),
                                      {{"chatgpt_account_id", "account-1"}, {"chatgpt_plan_type", "pro"}}},
                                     {"email", "person@example.com"}};
    return nlohmann::json{{"id_token", unsignedJwt(identity)},
                          {"access_token", unsignedJwt({{"exp", 4'000'000'000}})},
                          {"refresh_token", "refresh-secret"},
                          {"expires_in", 3600}}
        .dump();
}

// Stores on the real keyring, with the account's identity provider and model list on one
// loopback server.
struct KeyringStores {
    InMemoryUserDefaults defaults;
    AppPreferencesStore preferences{defaults};
    LoopbackHttpServer server;
    QtNetworkHTTPTransport transport;
    HTTPChatGPTTokenClient tokenClient{transport, std::chrono::seconds(10), server.baseUrl() + "/oauth/token"};
    HTTPChatGPTModelsClient modelsClient{transport, std::chrono::seconds(10), server.url("/backend-api/codex/models")};
    LibsecretKeychain keychain{"org.orvane.Orvane.ai", keyringClock()};
    AppWindowStores::RecordingBrowser browser;
    BootTimeClock clock;
    AIConfigurationStore configuration{keychain, tokenClient, modelsClient, browser, clock};
    FakeActivationPolicy activationPolicy;
    ForegroundSurfaceActivationController foregroundSurfaces{activationPolicy};

    KeyringStores()
    {
        runTask(configuration.storedCredentialsRead());
        server.setHandler([](const LoopbackRecordedRequest& request) {
            if (request.target.starts_with("/oauth/token")) {
                return LoopbackResponse::json(200, tokenAnswer());
            }
            return LoopbackResponse::json(200, R"({"models":[
                {"slug":"gpt-account-1","display_name":"Account Model One","visibility":"list","priority":1},
                {"slug":"gpt-account-2","display_name":"Account Model Two","visibility":"list","priority":2}]})");
        });
    }

    std::size_t requestsTo(std::string_view path) const
    {
        std::size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.target.starts_with(path) ? 1 : 0;
        }
        return count;
    }
};

} // namespace

TEST(ConnectionPages, SaveAndRemoveChangeTheKeyringItemAndReturnIsLeftToTheWindow)
{
    KeyringStores stores;
    RealViewContext view;
    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::light);
    SettingsWindow settings(stores.preferences, stores.configuration, stores.defaults, stores.foregroundSurfaces,
                            view.context);
    AIProviderSettingsPage* page = settings.openWithClick(Option::claude);
    ASSERT_NE(page, nullptr);
    AIProviderConnectionEditor* editor = page->connectionEditor();
    LibsecretKeychain reader("org.orvane.Orvane.ai", keyringClock());

    clickOn(editor->keyField());
    ASSERT_TRUE(waitUntil([&] { return editor->keyField()->hasFocus(); }));
    xdotool({"type", "--delay", "30", "sk-ant-typed-key"});
    ASSERT_TRUE(waitUntil([&] { return editor->saveButton()->isEnabled(); }));
    EXPECT_EQ(stores.configuration.tokenDrafts().at(AIProvider::claude), "sk-ant-typed-key");

    // Return is not the field's: it travels on to the window (whose default button, had it
    // one, would answer) and saves nothing.
    ReturnCounter returns;
    settings.window().installEventFilter(&returns);
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return returns.presses == 1; }));
    EXPECT_FALSE(runTask(reader.credential("claude")).has_value());
    savePageScreenshot("connection-page-key-typed");

    clickOn(editor->saveButton());
    ASSERT_TRUE(waitUntil([&] { return runTask(reader.credential("claude")) == "sk-ant-typed-key"; }));
    ASSERT_TRUE(waitUntil([&] { return !editor->removeButton()->isHidden(); }));
    EXPECT_EQ(editor->keyField()->text(), "");
    savePageScreenshot("connection-page-key-saved");

    clickOn(page->usageControl()->useAsDefaultButton());
    ASSERT_TRUE(waitUntil([&] { return connectionOption(stores.preferences) == Option::claude; }));
    ASSERT_TRUE(waitUntil([&] { return !editor->removeButton()->isEnabled(); }));
    savePageScreenshot("connection-page-key-in-use");

    activate(Option::openRouter, stores.preferences);
    ASSERT_TRUE(waitUntil([&] { return editor->removeButton()->isEnabled(); }));
    savePageScreenshot("connection-page-key-removable");
    clickOn(editor->removeButton());
    ASSERT_TRUE(waitUntil([&] { return !runTask(reader.credential("claude")).has_value(); }))
        << (stores.configuration.feedback() ? stores.configuration.feedback()->message : "no message");
    EXPECT_TRUE(waitUntil([&] { return editor->removeButton()->isHidden(); }));
}

TEST(ConnectionPages, TheModelPickerWritesThePreferenceAndClosesWithoutOne)
{
    AppWindowStores stores;
    RealViewContext view;
    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::dark);
    SettingsWindow settings(stores.preferences, stores.aiConfiguration, stores.defaults, stores.foregroundSurfaces,
                            view.context);
    AIProviderSettingsPage* page = settings.openWithClick(Option::openRouter);
    ASSERT_NE(page, nullptr);
    OrvaneSelectionPicker* picker = page->modelEditor()->picker();
    int writes = 0;
    const auto subscription = stores.preferences.openRouterModelIdentifier.observe([&](const auto&) { ++writes; });
    const std::string before = stores.preferences.openRouterModelIdentifier();

    const auto open = [&] {
        clickOn(picker);
        return waitUntil([&] {
            return picker->isPresented() && picker->popover()->isVisible()
                   && QApplication::focusWidget() == picker->popover()->searchField();
        });
    };
    const std::vector<std::pair<const char*, std::function<void()>>> closings{
        {"Escape",
         [] {
             xdotool({"key", "Escape"});
         }},
        {"a click elsewhere", [&] { clickOn(page->usageControl()); }},
        {"the trigger again", [&] { clickOn(picker); }},
    };
    for (const auto& [name, close] : closings) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(open());
        pause(150);
        close();
        EXPECT_TRUE(waitUntil([&] { return !picker->isPresented(); }));
        pause(250);
        EXPECT_FALSE(picker->isPresented());
        EXPECT_EQ(writes, 0);
    }

    ASSERT_TRUE(open());
    xdotool({"type", "--delay", "40", "gem"});
    ASSERT_TRUE(waitUntil([&] { return picker->popover()->searchField()->text() == "gem"; }));
    const auto first = picker->popover()->model().highlightedValue();
    xdotool({"key", "Down"});
    ASSERT_TRUE(waitUntil([&] { return picker->popover()->model().highlightedValue() != first; }));
    const std::string highlighted = *picker->popover()->model().highlightedValue();
    EXPECT_NE(highlighted.find("gemini"), std::string::npos) << highlighted;
    savePageScreenshot("connection-page-picker-gem");
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return !picker->isPresented(); }));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(stores.preferences.openRouterModelIdentifier(), highlighted);
    EXPECT_NE(highlighted, before);
    pause(200);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(top->isVisible() && top->windowType() == Qt::Popup) << "a pop-up is still shown";
    }
}

TEST(ConnectionPages, TheChatGPTPageSignsInThroughTheBrowserAndLoadsTheModelsOnce)
{
    KeyringStores stores;
    RealViewContext view;
    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::light);
    SettingsWindow settings(stores.preferences, stores.configuration, stores.defaults, stores.foregroundSurfaces,
                            view.context);
    AIProviderSettingsPage* page = settings.openWithClick(Option::chatGPT);
    ASSERT_NE(page, nullptr);
    AIProviderConnectionEditor* editor = page->connectionEditor();
    pause(300);
    EXPECT_EQ(stores.requestsTo("/backend-api/codex/models"), 0u) << "signed out: nothing to load";

    clickOn(editor->logInButton());
    ASSERT_TRUE(waitUntil([&] { return !stores.browser.pages.empty(); }));
    ASSERT_TRUE(waitUntil([&] { return editor->spinner()->isVisible() && editor->cancelButton()->isVisible(); }));
    savePageScreenshot("connection-page-chatgpt-signing-in");

    const QUrlQuery query(QUrl(QString::fromStdString(stores.browser.pages[0])));
    const auto port = static_cast<std::uint16_t>(QUrl(query.queryItemValue("redirect_uri", QUrl::FullyDecoded)).port());
    const auto answer = sendRedirect(port, "code=the-code&state=" + query.queryItemValue("state").toStdString());
    EXPECT_NE(answer.find("200"), std::string::npos);
    ASSERT_TRUE(waitUntil([&] { return editor->disconnectButton()->isVisible(); }));
    EXPECT_EQ(editor->label()->detail()->text(), "person@example.com · pro");
    ASSERT_TRUE(waitUntil([&] { return stores.requestsTo("/backend-api/codex/models") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return stores.preferences.chatGPTModelIdentifier() == "gpt-account-1"; }));
    pause(600);
    EXPECT_EQ(stores.requestsTo("/backend-api/codex/models"), 1u) << "one load per sign-in";
    EXPECT_EQ(page->modelEditor()->picker()->selectedItem()->title, "Account Model One");
    savePageScreenshot("connection-page-chatgpt-signed-in");

    runTask(stores.configuration.disconnectChatGPT());
}

TEST(ConnectionPages, EveryPageStateLightAndDark)
{
    const ChatGPTConnectionState signedIn{ChatGPTConnectionState::Connected{"person@example.com", "plus"}};
    struct State {
        const char* name;
        Option page;
        Option current;
        std::function<void(AppWindowStores&)> arrange;
    };
    const auto saveKey = [](AppWindowStores& stores, AIProvider provider) {
        stores.aiConfiguration.setTokenDraft(provider, "key-" + std::string(rawValue(provider)));
        runTask(stores.aiConfiguration.saveToken(provider, true));
    };
    const std::vector<State> states{
        {"key-not-configured", Option::claude, Option::openRouter, [](AppWindowStores&) {}},
        {"key-default-needs-setup", Option::openRouter, Option::openRouter,
         [](AppWindowStores& stores) { runTask(stores.aiConfiguration.saveToken(AIProvider::openRouter, true)); }},
        {"key-connected", Option::claude, Option::openRouter,
         [&](AppWindowStores& stores) { saveKey(stores, AIProvider::claude); }},
        {"key-in-use", Option::gemini, Option::gemini,
         [&](AppWindowStores& stores) {
             saveKey(stores, AIProvider::gemini);
             stores.aiConfiguration.feedback = std::nullopt;
         }},
        {"chatgpt-signed-out", Option::chatGPT, Option::openRouter, [](AppWindowStores&) {}},
        {"chatgpt-signing-in", Option::chatGPT, Option::openRouter,
         [](AppWindowStores& stores) {
             stores.aiConfiguration.openAIChatGPTConnection.set(
                 ChatGPTConnectionState{ChatGPTConnectionState::Connecting{}});
         }},
        {"chatgpt-signing-in-default", Option::chatGPT, Option::chatGPT,
         [](AppWindowStores& stores) {
             stores.aiConfiguration.openAIChatGPTConnection.set(
                 ChatGPTConnectionState{ChatGPTConnectionState::Connecting{}});
         }},
        {"chatgpt-failed", Option::chatGPT, Option::openRouter,
         [](AppWindowStores& stores) {
             stores.aiConfiguration.openAIChatGPTConnection.set(
                 ChatGPTConnectionState{ChatGPTConnectionState::Failed{"ChatGPT sign-in timed out. Try again."}});
         }},
        {"chatgpt-connected", Option::chatGPT, Option::openRouter,
         [&](AppWindowStores& stores) { stores.aiConfiguration.openAIChatGPTConnection.set(signedIn); }},
        {"chatgpt-in-use-long-model", Option::chatGPT, Option::chatGPT,
         [&](AppWindowStores& stores) {
             stores.aiConfiguration.openAIChatGPTConnection.set(signedIn);
             stores.preferences.chatGPTModelIdentifier.set(
                 "gpt-experimental-research-preview-with-a-very-long-name-2026-12-01");
         }},
    };
    RealViewContext view;
    for (const auto appearance : {OrvaneInterfaceAppearance::light, OrvaneInterfaceAppearance::dark}) {
        const QString scheme = appearance == OrvaneInterfaceAppearance::light ? "light" : "dark";
        for (const auto& state : states) {
            SCOPED_TRACE(state.name);
            AppWindowStores stores;
            stores.preferences.interfaceAppearance.set(appearance);
            activate(state.current, stores.preferences);
            SettingsWindow settings(stores.preferences, stores.aiConfiguration, stores.defaults,
                                    stores.foregroundSurfaces, view.context);
            settings.navigator->open(SettingsRoute::aiConnection(state.page));
            ASSERT_TRUE(waitUntil([&] { return settings.page() && settings.page()->isVisible(); }));
            state.arrange(stores);
            savePageScreenshot(QString("connection-page-%1-%2").arg(state.name, scheme));
            if (std::string_view(state.name) == "chatgpt-signing-in") {
                // The connections list shows the waiting sign-in with the same spinner.
                settings.navigator->goBack();
                const auto spinning = [&] {
                    for (QWidget* child : settings.aiPage()->row(Option::chatGPT)->findChildren<QWidget*>()) {
                        if (dynamic_cast<OrvaneSpinner*>(child) && child->isVisible()) {
                            return true;
                        }
                    }
                    return false;
                };
                EXPECT_TRUE(waitUntil(spinning));
                savePageScreenshot(QString("settings-ai-page-connecting-%1").arg(scheme));
            }
            stores.aiConfiguration.cancelChatGPTLogin();
        }
    }
}
