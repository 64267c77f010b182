#pragma once

#include "Plugins/Obsidian/UI/FolderChooser.h"
#include "Plugins/Obsidian/UI/ObsidianSettingsEditorModel.h"
#include "Plugins/UI/PluginSettingsFrame.h"
#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"

#include <memory>

class ObsidianPlugin;
class OrvaneSelectionIconView;
class QLabel;
class QPushButton;
class SettingsSection;

// The Obsidian plug-in's settings page: the notes folder with "Choose Folder…" and
// "Disconnect", the last outcome, and the automatic-save switch. The folder's path is plain
// text on one line, shortened in the middle. It reads the plug-in on the turn after each
// change. Without a chooser it asks through the desktop's folder dialog.
class ObsidianSettingsEditor : public PluginSettingsFrame {
public:
    explicit ObsidianSettingsEditor(ObsidianPlugin& plugin, std::unique_ptr<FolderChooser> chooser = nullptr,
                                    QWidget* parent = nullptr);
    ~ObsidianSettingsEditor() override;

    ObsidianSettingsEditorModel& model() { return model_; }

    // Shows the model and the plug-in as they are now.
    void refresh();

    // Holds the full path (or "No folder selected"); it paints it shortened to fit.
    QLabel* folderLabel() const;
    QPushButton* chooseFolderButton() const { return chooseFolder_; }
    bool isChoosingFolder() const { return isChoosingFolder_; }

private:
    class FolderPathLabel;

    void chooseFolder();

    ObsidianSettingsEditorModel model_;
    std::unique_ptr<FolderChooser> chooser_;
    SettingsSection* folderSection_;
    OrvaneSelectionIconView* folderSymbol_;
    FolderPathLabel* folderLabel_;
    QPushButton* chooseFolder_;
    QWidget* disconnectRow_;
    bool isChoosingFolder_ = false;
    RenderOncePerTurn render_;
    Subscription changes_;
};
