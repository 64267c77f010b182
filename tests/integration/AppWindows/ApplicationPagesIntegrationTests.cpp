/*
 * Drives the settings window's pages through real pointer and key events and checks both widget
 * state and pixels of the X root window. A fixture struct builds the stores, plugin registry,
 * update stack and window controller, then waits for the window to become active before a test
 * sends input. Tests pick a category by clicking its row, poll until the expected page type is
 * showing, and only then touch that page's widgets. Update checks run against a loopback HTTP
 * server, so the feed reply and its timing are set by the test.
 */
#include "AppWindowStores.h"
#include "App/OrvanePluginFactory.h"
#include "FakeNotionClient.h"
#include "LoopbackHttpServer.h"
#include "RootScreenshot.h"
#include "ViewInput.h"
#include "WaitUntil.h"
#include "Xdotool.h"

#include "Plugins/Core/PluginRegistry.h"
#include "Plugins/Notion/NotionPlugin.h"
#include "Plugins/Notion/UI/NotionSettingsEditor.h"
#include "Plugins/Obsidian/ObsidianPlugin.h"
#include "Services/LaunchAtLogin/LaunchAtLoginController.h"
#include "Services/Updates/AppUpdateController.h"
#include "Services/Updates/SoftwareUpdateService.h"
#include "Ports/SoftwareUpdateUserDriver.h"
#include "Ports/UpdateConfiguration.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "Views/Settings/Components/PluginSettingsRow.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "Views/Settings/OrvaneSettingsWindowController.h"
#include "Views/Settings/Pages/AboutSettingsPage.h"
#include "Views/Settings/Pages/GeneralSettingsPage.h"
#include "Views/Settings/Pages/PluginsSettingsPage.h"
#include "Views/Settings/SettingsCategory.h"
#include "Views/Settings/SettingsRootView.h"
#include "fake/FakeApplicationActivation.h"
#include "linux/updates/AppcastSoftwareUpdater.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

// The General, Plugins and About pages in the real settings window, as a person meets them: on
// an X server with openbox (and picom when COMPOSITOR=true), driven with xdotool and
// photographed whole.
namespace {

// Serves both as the application version and as the version the updater is built with, so the
// feed's 9.1.0 counts as newer than 1.4.0.
constexpr auto applicationPagesBuild = "1.4.0";

// Waits while still running the Qt event loop. The window lives in this process, so a plain sleep
// would leave clicks undelivered and repaints undone. The wait can overrun slightly, since the
// time is checked only between rounds of event handling and a 5 ms sleep.
void settleApplicationPages(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void clickApplicationPageAt(QPoint point)
{
    // The pointer moves first and the loop runs for 80 ms, so enter and hover events are handled
    // before the button goes down.
    xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())});
    settleApplicationPages(80);
    xdotool({"click", "1"});
}

void clickApplicationPageWidget(const QWidget* widget)
{
    // mapToGlobal gives Qt's logical coordinates while xdotool takes screen pixels, so this needs
    // a device pixel ratio of 1. The pixel checks further down depend on the same match.
    clickApplicationPageAt(widget->mapToGlobal(widget->rect().center()));
}

void saveApplicationPageScreenshot(const QString& name)
{
    // Gives repaints and the compositor time to finish, since the capture is of the whole screen
    // and not of the widget. Callers that photograph a passing state must keep it alive longer
    // than these 400 ms.
    settleApplicationPages(400);
    const QImage screen = rootScreenshot();
    // A failed ASSERT leaves only this helper; the calling test is marked failed but carries on.
    ASSERT_FALSE(screen.isNull());
    QDir().mkpath(APP_WINDOWS_SCREENSHOT_FOLDER);
    // Lets separate runs, such as with and without a compositor, keep their pictures side by side.
    // When the variable is unset the suffix is empty and the name is used as it is.
    const QString suffix = qEnvironmentVariable("APP_WINDOWS_SCREENSHOT_SUFFIX");
    EXPECT_TRUE(screen.save(QString(APP_WINDOWS_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png"));
}

// A login item that is never registered: the switch reads off.
class UnregisteredLoginItem final : public LoginItemService {
public:
    LoginItemStatus status() const override { return LoginItemStatus::notRegistered; }
    void registerLoginItem() override {}
    void unregisterLoginItem() override {}
    void openLoginItemsSettings() override {}
};

// The update window stays closed: the page is what is looked at.
class SilentUpdateDriver final : public SoftwareUpdateUserDriver {
public:
    // The callback is dropped uncalled, so a found update goes no further than being reported.
    void showUpdateFound(const AppUpdate&, std::function<void()>) override {}
    void showDownloadProgress(std::int64_t, std::int64_t) override {}
    void showDownloadVerified(const std::filesystem::path&) override {}
    void showUpToDate() override {}
    void showFailure(const std::string&) override {}
};

// A feed offering one newer item, signed (the signature is checked only on download).
std::string applicationPagesNewerFeed(const std::string& version)
{
    // 64 bytes become 88 base64 characters: the shape of a signature, without being one made for
    // the archive.
    const std::string signature = QByteArray(64, 's').toBase64().toStdString();
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:orvane="https://orvane.org/xml/appcast"><channel><title>Orvane</title>)"
           "<item><title>Orvane "
           + version + "</title><orvane:version>" + version
           + "</orvane:version><enclosure url=\"https://updates.example.org/orvane.tar.gz\" length=\"10\""
             " type=\"application/gzip\" orvane:signature=\""
           + signature + "\"/></item></channel></rss>";
}

// The settings window over every store its General, Plugins and About pages read.
struct ApplicationPagesWindow {
    // Declaration order matters here. Members are built top to bottom and destroyed in reverse, so
    // the controller goes first and the stores last, and the objects it was handed by pointer
    // outlive it. launchAtLogin likewise has to stay below the login item and activation it is
    // built from.
    AppWindowStores stores;
    std::unique_ptr<AppState> appState;
    UnregisteredLoginItem loginItem;
    FakeApplicationActivation activation;
    LaunchAtLoginController launchAtLogin{loginItem, activation};
    std::unique_ptr<PluginRegistry> plugins;
    LoopbackHttpServer feedServer;
    QtNetworkHTTPTransport transport;
    SilentUpdateDriver updateDriver;
    std::unique_ptr<AppUpdateController> updates;
    std::unique_ptr<OrvaneSettingsWindowController> controller;
    SettingsRootView* root = nullptr;

    explicit ApplicationPagesWindow(OrvaneInterfaceAppearance appearance)
    {
        // Installed before AppState is constructed, so that AppState starts with the test's
        // storage in place.
        TarrowPreferenceStorage::install(stores.defaults);
        // As `orvane` names itself.
        QCoreApplication::setApplicationVersion(QString::fromLatin1(applicationPagesBuild));
        appState = std::make_unique<AppState>();
        // Filled with push_back because unique_ptr elements can't be copied out of an initializer
        // list. Notion goes in first, and the Plugins test expects it in row 0.
        PluginRegistry::Plugins modules;
        modules.push_back(std::make_unique<NotionPlugin>(
            std::make_unique<NotionPluginConfiguration>(stores.keychain, stores.defaults),
            std::make_unique<FakeNotionClient>(), OrvanePluginFactory::notionSettingsView));
        modules.push_back(std::make_unique<ObsidianPlugin>(
            std::make_unique<ObsidianPluginConfiguration>(stores.defaults),
            ObsidianPlugin::canWriteInFolderByPermissions, OrvanePluginFactory::obsidianSettingsView));
        plugins = std::make_unique<PluginRegistry>(std::move(modules), stores.defaults,
                                                   [](OrvanePluginID, OrvanePluginInvocationSource) {});
        // The loopback server's address is read here, and the same configuration goes to both the
        // service and the updater.
        const UpdateConfiguration feed{feedServer.baseUrl() + "/feed.xml",
                                       "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="};
        updates = std::make_unique<AppUpdateController>(
            std::make_unique<SoftwareUpdateService>(
                feed, std::make_unique<AppcastSoftwareUpdater>(transport, feed, applicationPagesBuild, updateDriver)),
            AppUpdateDismissalStore(stores.defaults));

        // Set before the controller exists, so the window is created in the requested scheme and
        // doesn't have to switch to it.
        stores.preferences.interfaceAppearance.set(appearance);
        controller = std::make_unique<OrvaneSettingsWindowController>(
            stores.services({.appState = appState.get(),
                             .plugins = plugins.get(),
                             .launchAtLogin = &launchAtLogin,
                             .updates = updates.get(),
                             .websiteURL = "https://orvane.example.org/"}));
        controller->bringForward();
        // Key presses from xdotool go to the focused window, so input has to wait for activation.
        // EXPECT is used because ASSERT returns from the function, which a constructor doesn't
        // allow.
        EXPECT_TRUE(waitUntil([&] { return controller->window().isActiveWindow(); }));
        root = findView<SettingsRootView>(&controller->window());
    }
    // Closes the window while everything its pages use is still alive; member destruction starts
    // only after this body.
    ~ApplicationPagesWindow() { controller->close(); }

    void choose(SettingsCategory category)
    {
        // The enum value is used directly as the row index, so the list must hold the categories
        // in enum order with no extra rows between them. visualItemRect is relative to the
        // viewport, hence the mapping through it and not through the list.
        QListWidget* list = root->categoryList();
        const QRect row = list->visualItemRect(list->item(static_cast<int>(category)));
        clickApplicationPageAt(list->viewport()->mapToGlobal(row.center()));
    }

    template <typename Page>
    Page* page() const
    {
        // Null while a page of another type is showing, which is what lets tests poll on it after
        // a click. Fetch the pointer again after navigating, as the Plugins test does by polling
        // anew.
        return dynamic_cast<Page*>(root->page());
    }
};

QString applicationPagesAppearanceName(OrvaneInterfaceAppearance appearance)
{
    return appearance == OrvaneInterfaceAppearance::dark ? "dark" : "light";
}

} // namespace

TEST(ApplicationPages, PluginsOpensNotionAndBackReturnsToTheList)
{
    ApplicationPagesWindow settings(OrvaneInterfaceAppearance::light);
    ASSERT_NE(settings.root, nullptr);
    settings.choose(SettingsCategory::plugins);
    ASSERT_TRUE(waitUntil([&] { return settings.page<PluginsSettingsPage>() != nullptr; }));
    auto* plugins = settings.page<PluginsSettingsPage>();
    // One row for each of the two plugins the fixture registers.
    ASSERT_EQ(plugins->rows().size(), 2u);
    EXPECT_EQ(plugins->rows()[0]->title()->text(), "Notion");
    EXPECT_EQ(plugins->rows()[0]->stateBadge()->text(), "Set up");

    clickApplicationPageWidget(plugins->rows()[0]);
    ASSERT_TRUE(waitUntil([&] { return settings.page<NotionSettingsEditor>() != nullptr; }));
    EXPECT_EQ(settings.root->title()->text(), "Notion");
    EXPECT_TRUE(settings.root->backButton()->isEnabled());
    saveApplicationPageScreenshot("settings-plugin-notion-light");

    clickApplicationPageWidget(settings.root->backButton());
    ASSERT_TRUE(waitUntil([&] { return settings.page<PluginsSettingsPage>() != nullptr; }));
    EXPECT_EQ(settings.root->title()->text(), "Plugins");
    // Going back keeps Notion as the forward step, as in a browser's history.
    EXPECT_TRUE(settings.root->forwardButton()->isEnabled());
}

TEST(ApplicationPages, CheckNowAgainstALoopbackFeedShowsCheckingThenTheNewVersion)
{
    ApplicationPagesWindow settings(OrvaneInterfaceAppearance::light);
    LoopbackResponse slowFeed;
    slowFeed.header("Content-Type", "application/rss+xml");
    // Holds the reply back so that the checking state lasts long enough to be seen. Of the 800 ms,
    // the screenshot below spends 400 ms settling, which leaves about 400 ms for noticing the
    // state and capturing it.
    slowFeed.pause(std::chrono::milliseconds(800));
    slowFeed.send(applicationPagesNewerFeed("9.1.0"));
    // Queued before the click, so the reply is ready when the request arrives.
    settings.feedServer.enqueue(slowFeed);

    settings.choose(SettingsCategory::about);
    ASSERT_TRUE(waitUntil([&] { return settings.page<AboutSettingsPage>() != nullptr; }));
    auto* about = settings.page<AboutSettingsPage>();
    ASSERT_NE(about->websiteLink(), nullptr);
    // The link shows the host alone: the scheme and the trailing slash of the configured address
    // are left out.
    EXPECT_EQ(about->websiteLink()->text(), "orvane.example.org");

    clickApplicationPageWidget(about->checkButton());
    ASSERT_TRUE(waitUntil([&] { return about->checkButton()->text() == "Checking…"; }));
    EXPECT_FALSE(about->checkButton()->isEnabled());
    saveApplicationPageScreenshot("settings-about-checking");

    ASSERT_TRUE(waitUntil([&] { return about->updateStatus()->isVisible(); }, 10000));
    EXPECT_EQ(about->updateStatus()->text()->text(), "Orvane 9.1.0 is available.");
    ASSERT_TRUE(waitUntil([&] { return about->checkButton()->text() == "Check Now"; }));
    // Exactly one request means the click fetched the feed once and that opening the page didn't
    // fetch it as well.
    EXPECT_EQ(settings.feedServer.requests().size(), 1u);
    saveApplicationPageScreenshot("settings-about-available");
}

TEST(ApplicationPages, Screenshots)
{
    for (const auto appearance : {OrvaneInterfaceAppearance::light, OrvaneInterfaceAppearance::dark}) {
        ApplicationPagesWindow settings(appearance);
        const QString name = applicationPagesAppearanceName(appearance);
        // No category is chosen first: the window is expected to open on General.
        ASSERT_TRUE(waitUntil([&] { return settings.page<GeneralSettingsPage>() != nullptr; }));
        saveApplicationPageScreenshot("settings-general-" + name);
        settings.choose(SettingsCategory::plugins);
        ASSERT_TRUE(waitUntil([&] { return settings.page<PluginsSettingsPage>() != nullptr; }));
        saveApplicationPageScreenshot("settings-plugins-" + name);
        settings.choose(SettingsCategory::about);
        ASSERT_TRUE(waitUntil([&] { return settings.page<AboutSettingsPage>() != nullptr; }));
        saveApplicationPageScreenshot("settings-about-" + name);
    }
}

// Every page with a list or menu open, and the reset box, on the X server: what the window opens
// is drawn in the window's scheme.
TEST(ApplicationPages, WhatEachPageOpensIsDrawnInTheWindowsScheme)
{
    // Splits at half lightness, so the check tells the two schemes apart without being tied to
    // exact palette colours.
    const auto isDark = [](const QColor& color) { return color.lightnessF() < 0.5; };
    for (const auto appearance : {OrvaneInterfaceAppearance::light, OrvaneInterfaceAppearance::dark}) {
        ApplicationPagesWindow settings(appearance);
        const bool dark = appearance == OrvaneInterfaceAppearance::dark;
        const QString name = applicationPagesAppearanceName(appearance);
        for (const SettingsCategory category : allCases<SettingsCategory>()) {
            SCOPED_TRACE(std::string(SettingsCategoryText::title(category)) + " " + name.toStdString());
            settings.choose(category);
            // A fixed wait, since the page type differs with each category and there is no single
            // type to poll for.
            settleApplicationPages(200);
            QWidget* page = settings.root->page();
            ASSERT_NE(page, nullptr);
            const QString shot = QStringLiteral("settings-%1-open-%2")
                                     .arg(QString::fromStdString(std::string(rawValue(category))), name);
            QComboBox* combo = nullptr;
            // Hidden combo boxes are found too, so the first visible one is taken; a click on a
            // hidden one would land on something else.
            for (QComboBox* candidate : page->findChildren<QComboBox*>()) {
                if (candidate->isVisible() && !combo) {
                    combo = candidate;
                }
            }
            if (combo) {
                clickApplicationPageWidget(combo);
                ASSERT_TRUE(waitUntil([&] { return combo->view()->isVisible(); }));
                saveApplicationPageScreenshot(shot);
                QAbstractItemView* list = combo->view();
                // Samples the last row two pixels in from its left edge, where the row's
                // background is likelier than its text.
                const QRect row = list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0));
                const QImage screen = rootScreenshot();
                const QPoint inRow = list->viewport()->mapToGlobal(QPoint(row.left() + 2, row.center().y()));
                EXPECT_EQ(isDark(screen.pixelColor(inRow)), dark)
                    << "the list of " << combo->accessibleName().toStdString();
            } else {
                // A page without a visible combo box still gets a popup to check: the context menu
                // of the window's search field, opened with the right button.
                QWidget* search = settings.root->findChild<QLineEdit*>();
                const QPoint point = search->mapToGlobal(search->rect().center());
                xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())});
                settleApplicationPages(80);
                xdotool({"click", "3"});
                ASSERT_TRUE(
                    waitUntil([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
                saveApplicationPageScreenshot(shot);
                QWidget* menu = QApplication::activePopupWidget();
                const QImage screen = rootScreenshot();
                // Halfway across and two pixels below the top edge, so a menu 200 wide is read at
                // (100, 2), clear of the item text.
                EXPECT_EQ(isDark(screen.pixelColor(menu->mapToGlobal(QPoint(menu->width() / 2, 2)))), dark)
                    << "the menu";
            }
            // Closes the popup before the next round, as an open one would take the click meant
            // for the category list.
            xdotool({"key", "--clearmodifiers", "Escape"});
            settleApplicationPages(150);
        }

        settings.choose(SettingsCategory::general);
        ASSERT_TRUE(waitUntil([&] { return settings.page<GeneralSettingsPage>() != nullptr; }));
        auto* general = settings.page<GeneralSettingsPage>();
        // Clicked in code, not through xdotool. The call has to return with the box still open, or
        // the wait below couldn't run until someone dismissed it.
        general->resetButton()->click();
        ASSERT_TRUE(
            waitUntil([&] { return general->resetConfirmation() && general->resetConfirmation()->isVisible(); }));
        saveApplicationPageScreenshot("settings-reset-box-" + name);
        QMessageBox* box = general->resetConfirmation();
        const QImage screen = rootScreenshot();
        // Six pixels in from the left edge at mid-height, to read the box's background and not its
        // text or buttons.
        EXPECT_EQ(isDark(screen.pixelColor(box->mapToGlobal(QPoint(6, box->height() / 2)))), dark) << "the reset box";
        // Dismisses the box without accepting the reset, and before the window under it is closed
        // at the end of the round.
        box->reject();
        settleApplicationPages(100);
    }
}
