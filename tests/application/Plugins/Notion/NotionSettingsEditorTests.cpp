/*
 * Tests the Notion settings page at two levels: NotionSettingsEditorModel, which holds the drafts
 * and decides what is enabled, and NotionSettingsEditor, the widgets over it. Both work on a real
 * NotionPlugin with in-memory storage, so a save or disconnect is checked in the drafts or fields
 * as well as in the keychain and defaults. Saving and disconnecting finish through the event loop,
 * so tests run pending events before checking the result. The last test makes the editor through
 * the plugin's settings module.
 */
#include "ManualTime.h"
#include "App/OrvanePluginFactory.h"
#include "RunTask.h"
#include "FakeNotionClient.h"
#include "Plugins/Notion/NotionPlugin.h"
#include "Plugins/Notion/UI/NotionSettingsEditor.h"
#include "Plugins/Notion/UI/NotionSettingsEditorModel.h"
#include "Plugins/UI/PluginFeedbackLabel.h"
#include "Plugins/UI/PluginSettingsOverview.h"
#include "Ports/KeychainError.h"
#include "Views/Components/SecretKeyField.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"
#include "fake/InMemoryKeychain.h"
#include "fake/InMemoryUserDefaults.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

constexpr const char* storedPageID = "1a2b3c4d-5e6f-4a0b-9c8d-7e6f5a4b3c2d";
// Ends in the digits of storedPageID, in upper case and without dashes, so saving it has to yield
// storedPageID.
constexpr const char* pageURL = "https://www.notion.so/team/Reading-notes-1A2B3C4D5E6F4A0B9C8D7E6F5A4B3C2D?pvs=4";
constexpr const char* notionKeyAccount = "plugins.notion.apiKey";
constexpr const char* notionPageKey = "orvane.plugins.notion.parentPageID";
constexpr const char* notionSwitchKey = "orvane.plugins.notion.automaticallySavesResults";

// The plugin works on the keychain and defaults beside it, so it is declared after them and
// destroyed first. Models and editors refer to the plugin in turn, so tests declare them after the
// fixture.
struct NotionEditorFixture {
    InMemoryKeychain keychain;
    InMemoryUserDefaults defaults;
    std::unique_ptr<NotionPlugin> plugin;

    // Plants what a previous launch stored, then makes the plug-in.
    explicit NotionEditorFixture(std::optional<std::string> key = std::nullopt,
                                 std::optional<std::string> page = std::nullopt,
                                 std::optional<KeychainError> keyringFailure = std::nullopt)
    {
        if (key) {
            keychain.plantItem(notionKeyAccount, *key);
        }
        if (page) {
            defaults.set(notionPageKey, UserDefaultsValue{*page});
        }
        // The failure lasts just while the plugin is constructed, when it looks for the key.
        // Afterwards the keyring works again, but the plugin keeps the Unavailable state it
        // arrived at, which is what the "keyring unreadable" rows rely on.
        keychain.failure = keyringFailure;
        // The view factory is passed in so that settingsModule() can make the real editor.
        plugin = std::make_unique<NotionPlugin>(std::make_unique<NotionPluginConfiguration>(keychain, defaults),
                                                std::make_unique<FakeNotionClient>(),
                                                OrvanePluginFactory::notionSettingsView);
        keychain.failure.reset();
    }
};

// Runs one pass of the event loop; the editor tests expect the outcome of a click to be visible
// after it.
void settle()
{
    QApplication::processEvents();
}

// Types as a person would, one key event per character.
void typeInto(QLineEdit* field, const QString& text)
{
    // QLineEdit inserts the text the event carries, so key code 0 is enough. sendEvent() delivers
    // directly, without the field having focus.
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
    }
}

} // namespace

TEST(NotionSettingsEditorModel, FollowsTheStateTable)
{
    const KeychainError locked = KeychainError::status(2, "The keyring is locked");
    // Disconnect is offered when a key is known or a page is stored. An unreadable keyring counts
    // as no known key: with a page, Disconnect stays but a key must be typed again; without one,
    // there is nothing to disconnect. Automation needs both the key and the page.
    const struct {
        const char* name;
        std::optional<std::string> key;
        std::optional<std::string> page;
        bool keyringFails;
        bool showsDisconnect;
        const char* placeholder;
        bool saveNeedsKeyDraft;
        bool automationEnabled;
    } cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, false, false, "ntn_…", true, false},
        {"key stored, no page", "ntn_secret", std::nullopt, false, true, "Saved in the keyring", false, false},
        {"key and valid page", "ntn_secret", storedPageID, false, true, "Saved in the keyring", false, true},
        {"page stored, key gone", std::nullopt, storedPageID, false, true, "ntn_…", true, false},
        {"keyring unreadable, page stored", "ntn_secret", storedPageID, true, true, "ntn_…", true, false},
        {"keyring unreadable, no page", "ntn_secret", std::nullopt, true, false, "ntn_…", true, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        NotionEditorFixture fixture(row.key, row.page, row.keyringFails ? std::optional(locked) : std::nullopt);
        NotionSettingsEditorModel model(*fixture.plugin);
        model.synchronize();

        EXPECT_EQ(model.parentPage(), row.page.value_or(""));
        EXPECT_EQ(model.showsDisconnect(), row.showsDisconnect);
        EXPECT_EQ(model.keyPlaceholder(), row.placeholder);
        EXPECT_EQ(model.isAutomationEnabled(), row.automationEnabled);

        // Gives every row a valid page draft, so canSave() now depends on the key alone: a known
        // key suffices, otherwise one must be typed.
        model.setParentPage(storedPageID);
        EXPECT_EQ(model.canSave(), !row.saveNeedsKeyDraft);
        model.setAPIKey("ntn_typed");
        EXPECT_TRUE(model.canSave());
        // A page draft of nothing but whitespace blocks saving, even with a key typed.
        model.setParentPage(" \n\t");
        EXPECT_FALSE(model.canSave());
    }
}

TEST(NotionSettingsEditorModel, SavingAPageURLShowsTheCanonicalIDAndEmptiesTheKey)
{
    NotionEditorFixture fixture;
    NotionSettingsEditorModel model(*fixture.plugin);
    model.setParentPage(pageURL);
    model.setAPIKey("  ntn_secret\n");

    model.save([] {});
    runPendingEvents();

    // The draft is replaced by the ID that was stored, so the person sees what the URL was
    // understood as.
    EXPECT_EQ(model.parentPage(), storedPageID);
    // The typed key does not stay in the model once it is saved; the placeholder checked below
    // tells that one exists.
    EXPECT_EQ(model.apiKey(), "");
    ASSERT_TRUE(model.feedback());
    EXPECT_EQ(model.feedback()->message, "Notion is configured.");
    EXPECT_FALSE(model.feedback()->isError);
    EXPECT_EQ(fixture.keychain.items().at(notionKeyAccount), "ntn_secret");
    EXPECT_EQ(fixture.defaults.value(notionPageKey), UserDefaultsValue{std::string(storedPageID)});
    EXPECT_EQ(model.keyPlaceholder(), "Saved in the keyring");
    EXPECT_TRUE(model.isAutomationEnabled());
}

TEST(NotionSettingsEditorModel, AStoredKeyIsKeptWhenTheKeyFieldIsLeftEmpty)
{
    // A key without a page: the model may save with an empty key draft because the plugin already
    // knows a key.
    NotionEditorFixture fixture("ntn_stored");
    NotionSettingsEditorModel model(*fixture.plugin);
    model.setParentPage(storedPageID);
    ASSERT_TRUE(model.canSave());

    model.save([] {});
    runPendingEvents();

    EXPECT_EQ(fixture.keychain.items().at(notionKeyAccount), "ntn_stored");
    EXPECT_EQ(model.feedback()->message, "Notion is configured.");
}

TEST(NotionSettingsEditorModel, AFailedSaveKeepsBothDraftsAndShowsTheReason)
{
    const KeychainError locked = KeychainError::status(2, "The keyring is locked");
    // The first two rows are refused for their input and the third by the keyring. The blank key
    // is an error here because no key is stored; with a stored one, an empty draft keeps it.
    const struct {
        const char* name;
        const char* page;
        const char* key;
        bool keyringFails;
        std::string message;
    } cases[] = {
        {"no page ID in the text", "my reading notes", "ntn_secret", false,
         "Paste a valid Notion page URL or page ID."},
        {"blank key, none stored", storedPageID, "   ", false, "Enter a Notion integration API key."},
        {"keyring refuses the write", storedPageID, "ntn_secret", true, locked.description()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        NotionEditorFixture fixture;
        NotionSettingsEditorModel model(*fixture.plugin);
        model.setParentPage(row.page);
        model.setAPIKey(row.key);
        // Set after the fixture is built, so the failure strikes the save and not the plugin's
        // first look at the keyring.
        fixture.keychain.failure = row.keyringFails ? std::optional(locked) : std::nullopt;

        model.save([] {});
        runPendingEvents();

        // The drafts stay exactly as typed, untrimmed: the key of three spaces is still three
        // spaces.
        EXPECT_EQ(model.parentPage(), row.page);
        EXPECT_EQ(model.apiKey(), row.key);
        ASSERT_TRUE(model.feedback());
        EXPECT_EQ(model.feedback()->message, row.message);
        EXPECT_TRUE(model.feedback()->isError);
        // Matters most in the third row, where the page is valid: it must not be stored when the
        // key is refused.
        EXPECT_EQ(fixture.defaults.value(notionPageKey), std::nullopt);
    }
}

TEST(NotionSettingsEditorModel, DisconnectEmptiesTheFieldsAndAFailureIsShown)
{
    NotionEditorFixture fixture("ntn_secret", storedPageID);
    NotionSettingsEditorModel model(*fixture.plugin);
    // Turned on first, so that the check after the disconnect proves it was turned off.
    fixture.plugin->setAutomaticallySavesResults(true);
    model.synchronize();
    const KeychainError locked = KeychainError::status(2, "The keyring is locked");

    fixture.keychain.failure = locked;
    model.disconnect([] {});
    runPendingEvents();
    EXPECT_EQ(model.feedback()->message, locked.description());
    EXPECT_TRUE(model.feedback()->isError);
    // The key could not be removed, so the page stays as well and Disconnect remains on offer for
    // another try.
    EXPECT_EQ(model.parentPage(), storedPageID);
    EXPECT_TRUE(model.showsDisconnect());

    fixture.keychain.failure.reset();
    model.disconnect([] {});
    runPendingEvents();
    EXPECT_EQ(model.feedback()->message, "Notion disconnected.");
    EXPECT_FALSE(model.feedback()->isError);
    EXPECT_EQ(model.parentPage(), "");
    EXPECT_FALSE(model.showsDisconnect());
    EXPECT_FALSE(model.automaticallySavesResults());
    EXPECT_FALSE(model.isAutomationEnabled());
    EXPECT_EQ(fixture.keychain.items().count(notionKeyAccount), 0u);
}

TEST(NotionSettingsEditorModel, TheSwitchGoesOnOnlyWhileConfigured)
{
    // A key without a page is not a complete setup, so the switch is refused and nothing is
    // written to the defaults.
    NotionEditorFixture unconfigured("ntn_secret");
    NotionSettingsEditorModel refused(*unconfigured.plugin);
    refused.setAutomaticallySavesResults(true);
    EXPECT_FALSE(refused.automaticallySavesResults());
    EXPECT_EQ(unconfigured.defaults.value(notionSwitchKey), std::nullopt);

    NotionEditorFixture configured("ntn_secret", storedPageID);
    NotionSettingsEditorModel model(*configured.plugin);
    model.setAutomaticallySavesResults(true);
    EXPECT_TRUE(model.automaticallySavesResults());
    EXPECT_EQ(configured.defaults.value(notionSwitchKey), UserDefaultsValue{true});
}

TEST(NotionSettingsEditorModel, OnlyAChangeOfTheStoredPageReplacesTheDrafts)
{
    NotionEditorFixture fixture("ntn_secret", storedPageID);
    NotionSettingsEditorModel model(*fixture.plugin);
    // Neither draft matches what is stored, so an unwanted reload would show at once.
    model.setParentPage("half-typed");
    model.setAPIKey("ntn_half");

    // Changes the plugin but not its page, so noteStoredPage() has to leave the half-typed drafts
    // alone.
    fixture.plugin->setAutomaticallySavesResults(true);
    model.noteStoredPage();
    EXPECT_EQ(model.parentPage(), "half-typed");
    EXPECT_EQ(model.apiKey(), "ntn_half");

    // Disconnecting removes the stored page. That is the change noteStoredPage() reacts to, and it
    // discards the key draft along with the page draft.
    runTask(fixture.plugin->configuration().disconnect());
    model.noteStoredPage();
    EXPECT_EQ(model.parentPage(), "");
    EXPECT_EQ(model.apiKey(), "");
}

TEST(NotionSettingsEditor, ShowsTheConfigurationAndFollowsItOnTheNextTurn)
{
    NotionEditorFixture fixture;
    NotionSettingsEditor editor(*fixture.plugin);
    editor.resize(560, 700);
    editor.show();
    settle();

    EXPECT_EQ(editor.overview()->stateBadge()->text(), "Set up");
    // isVisibleTo() asks whether the widget would show within the editor, so it tests the page's
    // own hiding and not the state of the window.
    EXPECT_FALSE(editor.disconnectButton()->isVisibleTo(&editor));
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_FALSE(editor.automationSwitch()->isEnabled());
    EXPECT_FALSE(editor.feedbackSection()->isVisibleTo(&editor));
    EXPECT_EQ(editor.keyField()->placeholderText(), "ntn_…");

    typeInto(editor.parentPageField(), pageURL);
    // No key is stored, so a page alone is not enough; the button has to follow the typing without
    // a turn of the event loop.
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    typeInto(editor.keyField(), "ntn_secret");
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    editor.saveButton()->click();
    // The save needs the event loop, so the stored ID, the emptied key field and the feedback can
    // be checked only after this.
    settle();

    EXPECT_EQ(editor.parentPageField()->text(), storedPageID);
    EXPECT_EQ(editor.keyField()->text(), "");
    EXPECT_EQ(editor.keyField()->placeholderText(), "Saved in the keyring");
    EXPECT_TRUE(editor.feedbackSection()->isVisibleTo(&editor));
    EXPECT_EQ(editor.feedbackLabel()->text()->text(), "Notion is configured.");
    EXPECT_EQ(editor.overview()->stateBadge()->text(), "Configured");
    EXPECT_TRUE(editor.disconnectButton()->isVisibleTo(&editor));
    EXPECT_TRUE(editor.automationSwitch()->isEnabled());

    // A change made elsewhere shows on the next turn, not in the middle of the announcement.
    fixture.plugin->setAutomaticallySavesResults(true);
    // The plugin has changed already, but the widgets wait for the event loop; settle() below is
    // what lets them catch up.
    EXPECT_FALSE(editor.automationSwitch()->isChecked());
    settle();
    EXPECT_TRUE(editor.automationSwitch()->isChecked());
    EXPECT_TRUE(editor.overview()->automaticSaveBadge()->isVisibleTo(&editor));
}

TEST(NotionSettingsEditor, DisconnectAsksFirstAndCancelChangesNothing)
{
    NotionEditorFixture fixture("ntn_secret", storedPageID);
    NotionSettingsEditor editor(*fixture.plugin);
    editor.show();
    settle();
    EXPECT_EQ(editor.parentPageField()->text(), storedPageID);

    // Cancel goes first, because confirming removes the key and the page that both rounds start
    // from.
    for (const bool confirm : {false, true}) {
        editor.disconnectButton()->click();
        // The box can be fetched right after the click, so asking must not block: a nested dialog
        // loop would never let the test press a button.
        QMessageBox* box = editor.disconnectConfirmation();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Disconnect Notion?");
        EXPECT_EQ(box->informativeText(), "The API key will be removed from the keyring.");
        QAbstractButton* answer = nullptr;
        // Buttons are found by their text, so a changed label ends the test at the assertion below
        // instead of at a null click.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == (confirm ? "Disconnect" : "Cancel")) {
                answer = button;
            }
        }
        ASSERT_NE(answer, nullptr);
        answer->click();
        settle();
        // One key is left after Cancel and none after Disconnect.
        EXPECT_EQ(fixture.keychain.items().count(notionKeyAccount), confirm ? 0u : 1u);
    }
    EXPECT_EQ(editor.parentPageField()->text(), "");
    EXPECT_FALSE(editor.disconnectButton()->isVisibleTo(&editor));
    EXPECT_EQ(editor.feedbackLabel()->text()->text(), "Notion disconnected.");
    EXPECT_EQ(editor.overview()->stateBadge()->text(), "Set up");
}

TEST(NotionSettingsEditor, TheSwitchSpringsBackWhenSwitchingOnIsRefused)
{
    // The missing page is what makes the plugin refuse the switch.
    NotionEditorFixture fixture("ntn_secret");
    NotionSettingsEditor editor(*fixture.plugin);
    // Enabled by hand: the page keeps it disabled, but a click must still not stick.
    editor.automationSwitch()->setEnabled(true);

    editor.automationSwitch()->click();

    // There is no settle() in between: the switch must be off again by the time click() returns.
    EXPECT_FALSE(editor.automationSwitch()->isChecked());
    EXPECT_EQ(fixture.defaults.value(notionSwitchKey), std::nullopt);
}

TEST(NotionPluginSettingsModule, MakesTheEditorBoundToThePlugin)
{
    NotionEditorFixture fixture("ntn_secret", storedPageID);
    // The module carries a function that makes the view, so the editor is not built until
    // settingsView() is called.
    const OrvanePluginSettingsModule module = fixture.plugin->settingsModule();
    ASSERT_TRUE(module.settingsView);

    const std::unique_ptr<QWidget> view = module.settingsView();
    // The module hands out a plain QWidget; the cast proves that the factory given by the fixture
    // made it.
    auto* editor = dynamic_cast<NotionSettingsEditor*>(view.get());
    ASSERT_NE(editor, nullptr);
    // Compares addresses: the editor must work on this very plugin and not on another with equal
    // settings.
    EXPECT_EQ(&editor->model().plugin(), fixture.plugin.get());
    EXPECT_FALSE(editor->model().feedback());
}
