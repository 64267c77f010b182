/*
 * Tests the Obsidian settings page on two levels: the model that turns plug-in state into texts
 * and switches, and the widget that shows them. A fixture builds a real plug-in on an in-memory
 * store and a temporary folder, with a stored folder that is absent, present or gone. The folder
 * dialog is replaced by a chooser that keeps the completion, so a test decides when the answer
 * arrives, even after the page has been destroyed. The answer passes through the model into the
 * plug-in's configuration, and the page then shows the new state.
 */
#include "Plugins/Obsidian/ObsidianPlugin.h"
#include "Plugins/Obsidian/UI/ObsidianSettingsEditor.h"
#include "Plugins/Obsidian/UI/ObsidianSettingsEditorModel.h"
#include "Plugins/UI/PluginFeedbackLabel.h"
#include "Plugins/UI/PluginSettingsOverview.h"
#include "TemporaryFolder.h"
#include "Views/Settings/Components/PluginStateBadge.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"
#include "fake/InMemoryUserDefaults.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using ObsidianConfiguration = ObsidianPluginConfiguration;

// Answers the folder dialog when the test says so, and remembers whom it was asked over.
class ScriptedFolderChooser final : public FolderChooser {
public:
    // Shared between the test and the chooser, because the editor owns the chooser and may destroy
    // it first. The pending completion can still be called then.
    struct Log {
        int requests = 0;
        QWidget* owner = nullptr;
        Completion pending;
    };

    explicit ScriptedFolderChooser(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    // Returns without answering, as a dialog that is still open would. A second request would
    // replace the pending completion, so tests look at the request count.
    void chooseFolder(QWidget* owner, Completion completion) override
    {
        ++log_->requests;
        log_->owner = owner;
        log_->pending = std::move(completion);
    }

private:
    std::shared_ptr<Log> log_;
};

// For gone, the store names a folder that was never created, which looks the same to the plug-in
// as one that was deleted.
enum class StoredFolder { none, resolvable, gone };

// The member order matters: the plug-in works on the store and is declared last, so it is
// destroyed first.
struct ObsidianEditorFixture {
    TemporaryFolder parent;
    InMemoryUserDefaults defaults;
    std::unique_ptr<ObsidianPlugin> plugin;

    explicit ObsidianEditorFixture(StoredFolder stored = StoredFolder::none)
    {
        // The vault is created in all three cases, so a test that starts without a usable folder
        // has a valid one to choose.
        std::filesystem::create_directory(vault());
        if (stored != StoredFolder::none) {
            const std::filesystem::path folder = stored == StoredFolder::resolvable ? vault() : parent / "gone";
            defaults.set(ObsidianConfiguration::folderBookmarkKey,
                         UserDefaultsValue{UserDefaultsValue::Data{folder.string()}});
            defaults.set(ObsidianConfiguration::folderDisplayPathKey, UserDefaultsValue{folder.string()});
        }
        // Made only after the store is filled, since the stored folder is resolved during
        // construction. A folder stored later would not be noticed as one from an earlier run.
        plugin = std::make_unique<ObsidianPlugin>(std::make_unique<ObsidianConfiguration>(defaults));
    }

    std::filesystem::path vault() const { return parent / "Vault"; }
};

} // namespace

TEST(ObsidianSettingsEditorModel, FollowsTheStateTable)
{
    // A folder that cannot be resolved still shows its path and can be disconnected, so the person
    // sees which one is lost. Only the automation needs a folder that resolves.
    const struct {
        const char* name;
        StoredFolder stored;
        bool showsPath;
        bool automationEnabled;
        const char* badge;
    } cases[] = {
        {"nothing stored", StoredFolder::none, false, false, "Set up"},
        {"folder stored and resolvable", StoredFolder::resolvable, true, true, "Configured"},
        {"folder stored, unresolvable at start-up", StoredFolder::gone, true, false, "Needs attention"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ObsidianEditorFixture fixture(row.stored);
        ObsidianSettingsEditorModel model(*fixture.plugin);

        const std::string storedPath =
            row.stored == StoredFolder::gone ? (fixture.parent / "gone").string() : fixture.vault().string();
        EXPECT_EQ(model.folderText(), row.showsPath ? storedPath : "No folder selected");
        EXPECT_EQ(model.hasFolder(), row.showsPath);
        EXPECT_EQ(model.showsDisconnect(), row.showsPath);
        EXPECT_EQ(model.isAutomationEnabled(), row.automationEnabled);
        EXPECT_STREQ(PluginStateBadge::stateText(fixture.plugin->state()), row.badge);
    }
}

TEST(ObsidianSettingsEditorModel, WhatTheFolderChooserAnswers)
{
    ObsidianEditorFixture fixture;
    const std::filesystem::path file = fixture.parent / "note.md";
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // cases run.
    std::ofstream(file) << "not a folder";
    // The rows share one plug-in and their order counts: the only one that stores a folder comes
    // last, so the earlier ones can expect none. Cancelling is an empty list and gives no
    // feedback, unlike a failure of the chooser.
    const struct {
        const char* name;
        FolderChooser::Answer answer;
        std::optional<PluginFeedback> feedback;
        bool stored;
    } cases[] = {
        {"the chooser fails", FolderChooser::Failure{"The folder panel could not open."},
         PluginFeedback{"The folder panel could not open.", true}, false},
        {"cancelled: nothing happens", std::vector<std::string>{}, std::nullopt, false},
        {"a file", std::vector<std::string>{file.string()},
         PluginFeedback{"The configured Obsidian folder is no longer available.", true}, false},
        {"a folder: the first one", std::vector<std::string>{fixture.vault().string(), fixture.parent.path().string()},
         PluginFeedback{"Obsidian is configured.", false}, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new model for each row starts without feedback, so a message from the row before
        // cannot pass for this one's.
        ObsidianSettingsEditorModel model(*fixture.plugin);

        model.folderChosen(row.answer);

        // Stops the test on a mismatch, because the lines below read the feedback without asking
        // again whether it is there.
        ASSERT_EQ(model.feedback().has_value(), row.feedback.has_value());
        if (row.feedback) {
            EXPECT_EQ(model.feedback()->message, row.feedback->message);
            EXPECT_EQ(model.feedback()->isError, row.feedback->isError);
        }
        EXPECT_EQ(model.hasFolder(), row.stored);
    }
    // The last answer held two folders, the vault and its parent; the stored path shows that the
    // first was taken.
    EXPECT_EQ(fixture.plugin->configuration().folderDisplayPath(), fixture.vault().string());
}

TEST(ObsidianSettingsEditorModel, ChoosingAFolderReplacesTheOldOneAndMendsAnUnavailableOne)
{
    ObsidianEditorFixture fixture(StoredFolder::gone);
    ObsidianSettingsEditorModel model(*fixture.plugin);
    ASSERT_FALSE(model.isAutomationEnabled());

    model.folderChosen(std::vector<std::string>{fixture.vault().string()});

    EXPECT_EQ(model.folderText(), fixture.vault().string());
    EXPECT_TRUE(model.isAutomationEnabled());
    // Enabled and on are separate: a mended folder lets the switch be used again but does not turn
    // it on.
    EXPECT_FALSE(model.automaticallySavesResults()) << "the switch keeps its value";
    EXPECT_EQ(fixture.defaults.value(ObsidianConfiguration::folderBookmarkKey),
              UserDefaultsValue{UserDefaultsValue::Data{fixture.vault().string()}});
}

TEST(ObsidianSettingsEditorModel, DisconnectForgetsTheFolderAndTheSwitch)
{
    ObsidianEditorFixture fixture(StoredFolder::resolvable);
    ObsidianSettingsEditorModel model(*fixture.plugin);
    model.setAutomaticallySavesResults(true);
    ASSERT_TRUE(model.automaticallySavesResults());

    model.disconnect();

    EXPECT_EQ(model.folderText(), "No folder selected");
    EXPECT_FALSE(model.showsDisconnect());
    EXPECT_FALSE(model.automaticallySavesResults());
    EXPECT_FALSE(model.isAutomationEnabled());
    EXPECT_EQ(model.feedback()->message, "Obsidian disconnected.");
    EXPECT_FALSE(model.feedback()->isError);
    // Only the stored settings are forgotten; the folder on disk stays.
    EXPECT_TRUE(std::filesystem::is_directory(fixture.vault()));
}

TEST(ObsidianSettingsEditorModel, TheSwitchGoesOnOnlyWhileConfigured)
{
    ObsidianEditorFixture fixture;
    ObsidianSettingsEditorModel model(*fixture.plugin);
    model.setAutomaticallySavesResults(true);
    EXPECT_FALSE(model.automaticallySavesResults());
    // The key is absent, not false: the refused request never reached the store.
    EXPECT_EQ(fixture.defaults.value(ObsidianConfiguration::automaticallySavesResultsKey), std::nullopt);
}

TEST(ObsidianSettingsEditor, ChoosingAFolderThroughTheChooserUpdatesThePage)
{
    ObsidianEditorFixture fixture;
    auto log = std::make_shared<ScriptedFolderChooser::Log>();
    // The editor takes ownership of the chooser, so the test keeps only the log to follow it.
    ObsidianSettingsEditor editor(*fixture.plugin, std::make_unique<ScriptedFolderChooser>(log));
    editor.resize(560, 600);
    editor.show();
    QApplication::processEvents();

    EXPECT_EQ(editor.folderLabel()->text(), "No folder selected");
    // isVisibleTo asks whether the button would show if the editor did, so the result does not
    // depend on the window really being on screen.
    EXPECT_FALSE(editor.disconnectButton()->isVisibleTo(&editor));
    EXPECT_FALSE(editor.automationSwitch()->isEnabled());
    EXPECT_EQ(editor.chooseFolderButton()->text(), "Choose Folder…");

    editor.chooseFolderButton()->click();
    // The first request is still unanswered, so this click must not open a second dialog.
    editor.chooseFolderButton()->click();
    EXPECT_EQ(log->requests, 1) << "one chooser at a time";
    EXPECT_EQ(log->owner, &editor);
    EXPECT_TRUE(editor.isChoosingFolder());

    // Plays the answer of the dialog. The events processed next let updates that were queued reach
    // the widgets before they are read.
    log->pending(std::vector<std::string>{fixture.vault().string()});
    QApplication::processEvents();

    EXPECT_FALSE(editor.isChoosingFolder());
    EXPECT_EQ(editor.folderLabel()->text().toStdString(), fixture.vault().string());
    EXPECT_TRUE(editor.disconnectButton()->isVisibleTo(&editor));
    EXPECT_TRUE(editor.automationSwitch()->isEnabled());
    EXPECT_FALSE(editor.automationSwitch()->isChecked());
    EXPECT_EQ(editor.overview()->stateBadge()->text(), "Configured");
    EXPECT_EQ(editor.feedbackLabel()->text()->text(), "Obsidian is configured.");
    EXPECT_TRUE(editor.feedbackSection()->isVisibleTo(&editor));

    // The click returns while the confirmation is still open, so the box can be fetched and
    // answered from here. Nothing is disconnected before its button is pressed.
    editor.disconnectButton()->click();
    QMessageBox* box = editor.disconnectConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Disconnect Obsidian?");
    EXPECT_EQ(box->informativeText(), "Existing notes will not be deleted.");
    // The button is found by its label. If none matched, nothing would be clicked and the checks
    // after the loop would fail.
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == "Disconnect") {
            button->click();
        }
    }
    QApplication::processEvents();
    EXPECT_EQ(editor.folderLabel()->text(), "No folder selected");
    EXPECT_FALSE(editor.disconnectButton()->isVisibleTo(&editor));
    EXPECT_EQ(editor.feedbackLabel()->text()->text(), "Obsidian disconnected.");
}

TEST(ObsidianSettingsEditor, AnAnswerAfterThePageWentAwayIsDropped)
{
    ObsidianEditorFixture fixture;
    auto log = std::make_shared<ScriptedFolderChooser::Log>();
    auto editor =
        std::make_unique<ObsidianSettingsEditor>(*fixture.plugin, std::make_unique<ScriptedFolderChooser>(log));
    editor->chooseFolderButton()->click();
    // Destroys the page and its chooser while the request is open; the completion lives on in the
    // log.
    editor.reset();

    // The late answer names a valid folder, so an empty configuration afterwards means that the
    // answer was dropped and not refused. The completion must also get by without the destroyed
    // editor.
    log->pending(std::vector<std::string>{fixture.vault().string()});

    EXPECT_FALSE(fixture.plugin->configuration().hasStoredConfiguration());
}
