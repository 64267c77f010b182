#pragma once

#include "Plugins/Obsidian/UI/FolderChooser.h"
#include "Plugins/Obsidian/UI/ObsidianSettingsEditorModel.h"
#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/Settings/Components/SettingsPage.h"

#include <QPointer>

#include <memory>

class ObsidianPlugin;
class OrvaneSelectionIconView;
class PluginFeedbackLabel;
class PluginSettingsOverview;
class QLabel;
class QMessageBox;
class QPushButton;
class SettingsSection;
class SettingsSwitch;

// The Obsidian plug-in's settings page: the notes folder with "Choose Folder…" and
// "Disconnect", the last outcome, and the automatic-save switch. The folder's path is plain
// text on one line, shortened in the middle. It reads the plug-in on the turn after each
// change. Without a chooser it asks through the desktop's folder dialog.
class ObsidianSettingsEditor : public SettingsPage {
public:
    explicit ObsidianSettingsEditor(ObsidianPlugin& plugin, std::unique_ptr<FolderChooser> chooser = nullptr,
                                    QWidget* parent = nullptr);
    ~ObsidianSettingsEditor() override;

    ObsidianSettingsEditorModel& model() { return model_; }

    // Shows the model and the plug-in as they are now.
    void refresh();

    PluginSettingsOverview* overview() const { return overview_; }
    OrvaneSelectionIconView* folderSymbol() const { return folderSymbol_; }
    // Holds the full path (or "No folder selected"); it paints it shortened to fit.
    QLabel* folderLabel() const;
    QPushButton* chooseFolderButton() const { return chooseFolder_; }
    QPushButton* disconnectButton() const { return disconnect_; }
    SettingsSection* feedbackSection() const { return feedbackSection_; }
    PluginFeedbackLabel* feedbackLabel() const { return feedbackLabel_; }
    SettingsSwitch* automationSwitch() const { return automation_; }
    bool isChoosingFolder() const { return isChoosingFolder_; }
    QMessageBox* disconnectConfirmation() const;

private:
    class FolderPathLabel;

    void chooseFolder();
    void confirmDisconnect();
    void assignTextRoles();

    ObsidianSettingsEditorModel model_;
    std::unique_ptr<FolderChooser> chooser_;
    PluginSettingsOverview* overview_;
    SettingsSection* folderSection_;
    OrvaneSelectionIconView* folderSymbol_;
    FolderPathLabel* folderLabel_;
    QPushButton* chooseFolder_;
    QWidget* disconnectRow_;
    QPushButton* disconnect_;
    SettingsSection* feedbackSection_;
    PluginFeedbackLabel* feedbackLabel_;
    SettingsSwitch* automation_;
    bool isChoosingFolder_ = false;
    QPointer<QMessageBox> confirmation_;
    RenderOncePerTurn render_;
    Subscription changes_;
};
