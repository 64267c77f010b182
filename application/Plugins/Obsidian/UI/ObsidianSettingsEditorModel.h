#pragma once

#include "Plugins/Obsidian/UI/FolderChooser.h"
#include "Plugins/UI/PluginFeedback.h"

#include <optional>
#include <string>

class ObsidianPlugin;

// What the Obsidian settings page decides: the folder row, the outcome of a folder choice or a
// disconnect, and the automatic-save switch. Main thread only.
class ObsidianSettingsEditorModel {
public:
    static constexpr const char* noFolderText = "No folder selected";
    static constexpr const char* configuredMessage = "Obsidian is configured.";
    static constexpr const char* disconnectedMessage = "Obsidian disconnected.";

    explicit ObsidianSettingsEditorModel(ObsidianPlugin& plugin);

    ObsidianPlugin& plugin() const { return plugin_; }
    const std::optional<PluginFeedback>& feedback() const { return feedback_; }

    // The stored folder's full path, or "No folder selected".
    std::string folderText() const;
    // A path is stored: the row shows it in the primary colour.
    bool hasFolder() const;
    bool showsDisconnect() const;

    // What the folder chooser answered: a failure is shown; no folder changes nothing; else
    // the first folder is stored, or the reason it was not.
    void folderChosen(const FolderChooser::Answer& answer);
    // Forgets the folder and switches automatic save off (after the person confirmed).
    void disconnect();

    bool automaticallySavesResults() const;
    // Switching on while Obsidian is not configured does nothing; the switch reads back off.
    void setAutomaticallySavesResults(bool enabled);
    bool isAutomationEnabled() const;

private:
    ObsidianPlugin& plugin_;
    std::optional<PluginFeedback> feedback_;
};
