#include "KeyringClock.h"
#include "RunTask.h"
#include "AppWindowStores.h"
#include "FakeNotionClient.h"
#include "RootScreenshot.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"
#include "Xdotool.h"

#include "Plugins/Notion/NotionPlugin.h"
#include "Plugins/Notion/UI/NotionSettingsEditor.h"
#include "Plugins/Obsidian/ObsidianPlugin.h"
#include "Plugins/Obsidian/UI/ObsidianSettingsEditor.h"
#include "Plugins/UI/PluginFeedbackLabel.h"
#include "Plugins/UI/PluginSettingsOverview.h"
#include "Ports/KeychainError.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "Views/Components/SecretKeyField.h"
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"
#include "Views/Settings/OrvaneSettingsWindow.h"
#include "App/OrvanePluginFactory.h"
#include "Views/Settings/OrvaneSettingsWindowController.h"
#include "linux/secrets/LibsecretKeychain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

// The plug-ins' settings editors in the real settings window, as a person meets them: on an X
// server with openbox (and picom when COMPOSITOR=true), inside a private Secret Service,
// driven with xdotool and photographed whole.
namespace {

void waitForEditors(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void clickWidget(const QWidget* widget)
{
    const QPoint point = widget->mapToGlobal(widget->rect().center());
    xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())});
    waitForEditors(80);
    xdotool({"click", "1"});
}

void saveEditorScreenshot(const QString& name)
{
    waitForEditors(400);
    const QImage screen = rootScreenshot();
    ASSERT_FALSE(screen.isNull());
    QDir().mkpath(APP_WINDOWS_SCREENSHOT_FOLDER);
    const QString suffix = qEnvironmentVariable("APP_WINDOWS_SCREENSHOT_SUFFIX");
    EXPECT_TRUE(screen.save(QString(APP_WINDOWS_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png"));
}

QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// The settings window, shown and active, with a plug-in's editor as its page.
struct PluginSettingsWindow {
    AppWindowStores stores;
    std::unique_ptr<OrvaneSettingsWindowController> controller;

    explicit PluginSettingsWindow(OrvaneInterfaceAppearance appearance)
    {
        stores.preferences.interfaceAppearance.set(appearance);
        controller = std::make_unique<OrvaneSettingsWindowController>(stores.services());
        controller->bringForward();
        EXPECT_TRUE(waitUntil([&] { return controller->window().isActiveWindow(); }));
    }
    ~PluginSettingsWindow() { controller->close(); }

    // Shows the page the plug-in's settings module makes.
    template <typename Editor>
    Editor* show(OrvanePluginModule& plugin)
    {
        auto view = plugin.settingsModule().settingsView();
        auto* editor = dynamic_cast<Editor*>(view.get());
        static_cast<OrvaneSettingsWindow&>(controller->window()).setContent(view.release());
        EXPECT_TRUE(waitUntil([&] { return editor && editor->isVisible(); }));
        waitForEditors(150);
        return editor;
    }
};

QString appearanceName(OrvaneInterfaceAppearance appearance)
{
    return appearance == OrvaneInterfaceAppearance::dark ? "dark" : "light";
}

constexpr auto bothAppearances = {OrvaneInterfaceAppearance::light, OrvaneInterfaceAppearance::dark};

} // namespace

TEST(PluginEditors, NotionSavesTheKeyToTheKeyringAndDisconnectRemovesIt)
{
    // The plug-in outlives the window that shows its editor.
    LibsecretKeychain keyring("org.orvane.Orvane.ai", keyringClock());
    InMemoryUserDefaults defaults;
    NotionPlugin plugin(std::make_unique<NotionPluginConfiguration>(keyring, defaults),
                        std::make_unique<FakeNotionClient>(), OrvanePluginFactory::notionSettingsView);
    PluginSettingsWindow settings(OrvaneInterfaceAppearance::light);
    auto* editor = settings.show<NotionSettingsEditor>(plugin);
    ASSERT_NE(editor, nullptr);

    clickWidget(editor->parentPageField());
    ASSERT_TRUE(waitUntil([&] { return editor->parentPageField()->hasFocus(); }));
    xdotool({"type", "--delay", "10", "https://www.notion.so/team/Reading-1A2B3C4D5E6F4A0B9C8D7E6F5A4B3C2D"});
    clickWidget(editor->keyField());
    ASSERT_TRUE(waitUntil([&] { return editor->keyField()->hasFocus(); }));
    xdotool({"type", "--delay", "20", "ntn_typed_secret"});
    ASSERT_TRUE(waitUntil([&] { return editor->saveButton()->isEnabled(); }));
    saveEditorScreenshot("notion-editor-typed");

    clickWidget(editor->saveButton());
    ASSERT_TRUE(waitUntil([&] { return editor->feedbackLabel()->text()->text() == "Notion is configured."; }));
    EXPECT_EQ(editor->parentPageField()->text(), "1a2b3c4d-5e6f-4a0b-9c8d-7e6f5a4b3c2d");
    EXPECT_EQ(editor->keyField()->text(), "");
    EXPECT_EQ(runTask(keyring.credential("plugins.notion.apiKey")), "ntn_typed_secret");
    EXPECT_EQ(editor->overview()->stateBadge()->text(), "Configured");
    saveEditorScreenshot("notion-editor-saved");

    clickWidget(editor->automationSwitch());
    ASSERT_TRUE(waitUntil([&] { return plugin.automaticallySavesResults(); }));
    EXPECT_TRUE(editor->automationSwitch()->isChecked());

    clickWidget(editor->disconnectButton());
    ASSERT_TRUE(
        waitUntil([&] { return editor->disconnectConfirmation() && editor->disconnectConfirmation()->isVisible(); }));
    saveEditorScreenshot("notion-editor-disconnect-question");
    clickWidget(buttonTitled(editor->disconnectConfirmation(), "Disconnect"));
    ASSERT_TRUE(waitUntil([&] { return editor->feedbackLabel()->text()->text() == "Notion disconnected."; }));
    EXPECT_FALSE(runTask(keyring.credential("plugins.notion.apiKey")).has_value());
    EXPECT_EQ(editor->parentPageField()->text(), "");
    EXPECT_TRUE(editor->disconnectButton()->isHidden());
    EXPECT_FALSE(editor->automationSwitch()->isChecked());
    saveEditorScreenshot("notion-editor-disconnected");
}

TEST(PluginEditors, ObsidianTakesTheFolderChosenInTheDialog)
{
    const TemporaryFolder parent;
    const std::filesystem::path vault = parent / "Reading vault";
    std::filesystem::create_directory(vault);
    InMemoryUserDefaults defaults;
    ObsidianPlugin plugin(std::make_unique<ObsidianPluginConfiguration>(defaults),
                          ObsidianPlugin::canWriteInFolderByPermissions, OrvanePluginFactory::obsidianSettingsView);
    PluginSettingsWindow settings(OrvaneInterfaceAppearance::dark);
    auto* editor = settings.show<ObsidianSettingsEditor>(plugin);
    ASSERT_NE(editor, nullptr);

    clickWidget(editor->chooseFolderButton());
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = settings.controller->window().findChild<QFileDialog*>();
        return dialog && dialog->isVisible() && dialog->isActiveWindow();
    }));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    ASSERT_NE(QDir::current().canonicalPath(), QDir::home().canonicalPath());
    EXPECT_EQ(dialog->directory().canonicalPath().toStdString(), QDir::home().canonicalPath().toStdString())
        << "not the working folder";
    waitForEditors(300);
    xdotool({"type", "--delay", "10", QString::fromStdString(vault.string())});
    saveEditorScreenshot("obsidian-editor-folder-dialog");
    xdotool({"key", "Return"});

    ASSERT_TRUE(waitUntil([&] { return editor->feedbackLabel()->text()->text() == "Obsidian is configured."; }));
    EXPECT_EQ(editor->folderLabel()->text().toStdString(), vault.string());
    EXPECT_EQ(editor->overview()->stateBadge()->text(), "Configured");
    EXPECT_FALSE(editor->disconnectButton()->isHidden());
    saveEditorScreenshot("obsidian-editor-chosen");
}

// Each row of the editors' state tables, light and dark, for a person to look at.
TEST(PluginEditors, EachRowOfTheStateTablesOnScreen)
{
    const TemporaryFolder parent;
    const std::filesystem::path vault =
        parent / "A vault with a very long name that keeps going well past the width of the row" / "Notes";
    std::filesystem::create_directories(vault);
    const KeychainError locked = KeychainError::status(2, "The keyring is locked");
    for (const OrvaneInterfaceAppearance appearance : bothAppearances) {
        PluginSettingsWindow settings(appearance);
        const struct {
            const char* name;
            std::optional<std::string> key;
            std::optional<std::string> page;
            bool keyringFails;
        } notionRows[] = {
            {"nothing", std::nullopt, std::nullopt, false},
            {"key-only", "ntn_secret", std::nullopt, false},
            {"configured", "ntn_secret", "1a2b3c4d-5e6f-4a0b-9c8d-7e6f5a4b3c2d", false},
            {"key-gone", std::nullopt, "1a2b3c4d-5e6f-4a0b-9c8d-7e6f5a4b3c2d", false},
            {"keyring-unreadable", "ntn_secret", "1a2b3c4d-5e6f-4a0b-9c8d-7e6f5a4b3c2d", true},
        };
        for (const auto& row : notionRows) {
            InMemoryUserDefaults defaults;
            InMemoryKeychain keychain;
            if (row.key) {
                keychain.plantItem("plugins.notion.apiKey", *row.key);
            }
            if (row.page) {
                defaults.set("orvane.plugins.notion.parentPageID", UserDefaultsValue{*row.page});
            }
            defaults.set("orvane.plugins.notion.automaticallySavesResults", UserDefaultsValue{true});
            keychain.failure = row.keyringFails ? std::optional(locked) : std::nullopt;
            NotionPlugin plugin(std::make_unique<NotionPluginConfiguration>(keychain, defaults),
                                std::make_unique<FakeNotionClient>(), OrvanePluginFactory::notionSettingsView);
            auto* editor = settings.show<NotionSettingsEditor>(plugin);
            ASSERT_NE(editor, nullptr);
            saveEditorScreenshot(QString("notion-editor-%1-%2").arg(row.name, appearanceName(appearance)));
            static_cast<OrvaneSettingsWindow&>(settings.controller->window()).setContent(new QWidget);
        }

        const struct {
            const char* name;
            std::optional<std::filesystem::path> folder;
        } obsidianRows[] = {
            {"nothing", std::nullopt},
            {"configured", vault},
            {"unresolvable", parent / "gone"},
        };
        for (const auto& row : obsidianRows) {
            InMemoryUserDefaults defaults;
            if (row.folder) {
                defaults.set(ObsidianPluginConfiguration::folderBookmarkKey,
                             UserDefaultsValue{UserDefaultsValue::Data{row.folder->string()}});
                defaults.set(ObsidianPluginConfiguration::folderDisplayPathKey,
                             UserDefaultsValue{row.folder->string()});
                defaults.set(ObsidianPluginConfiguration::automaticallySavesResultsKey, UserDefaultsValue{true});
            }
            ObsidianPlugin plugin(std::make_unique<ObsidianPluginConfiguration>(defaults),
                                  ObsidianPlugin::canWriteInFolderByPermissions,
                                  OrvanePluginFactory::obsidianSettingsView);
            auto* editor = settings.show<ObsidianSettingsEditor>(plugin);
            ASSERT_NE(editor, nullptr);
            // The last outcome shows too: a choice on the good folder, a failure on the lost one.
            if (row.folder == vault) {
                editor->model().folderChosen(std::vector<std::string>{vault.string()});
            } else if (row.folder) {
                editor->model().folderChosen(FolderChooser::Failure{"The folder panel could not open."});
            }
            editor->refresh();
            saveEditorScreenshot(QString("obsidian-editor-%1-%2").arg(row.name, appearanceName(appearance)));
            static_cast<OrvaneSettingsWindow&>(settings.controller->window()).setContent(new QWidget);
        }
    }
}
