#include "Plugins/Obsidian/UI/ObsidianSettingsEditorModel.h"

#include "Plugins/Obsidian/ObsidianPlugin.h"
#include "Support/DescribedError.h"

ObsidianSettingsEditorModel::ObsidianSettingsEditorModel(ObsidianPlugin& plugin) : plugin_(plugin) {}

std::string ObsidianSettingsEditorModel::folderText() const
{
    return plugin_.configuration().folderDisplayPath().value_or(noFolderText);
}

bool ObsidianSettingsEditorModel::hasFolder() const
{
    return plugin_.configuration().folderDisplayPath().has_value();
}

bool ObsidianSettingsEditorModel::showsDisconnect() const
{
    return plugin_.configuration().hasStoredConfiguration();
}

void ObsidianSettingsEditorModel::folderChosen(const FolderChooser::Answer& answer)
{
    if (const auto* failure = std::get_if<FolderChooser::Failure>(&answer)) {
        feedback_ = PluginFeedback{failure->message, true};
        return;
    }
    const auto& folders = std::get<std::vector<std::string>>(answer);
    if (folders.empty()) {
        return;
    }
    try {
        plugin_.configuration().setFolder(folders.front());
    } catch (const DescribedError& error) {
        feedback_ = PluginFeedback{error.description(), true};
        return;
    }
    feedback_ = PluginFeedback{configuredMessage, false};
}

void ObsidianSettingsEditorModel::disconnect()
{
    plugin_.configuration().disconnect();
    feedback_ = PluginFeedback{disconnectedMessage, false};
}

bool ObsidianSettingsEditorModel::automaticallySavesResults() const
{
    return plugin_.configuration().automaticallySavesResults();
}

void ObsidianSettingsEditorModel::setAutomaticallySavesResults(bool enabled)
{
    plugin_.setAutomaticallySavesResults(enabled);
}

bool ObsidianSettingsEditorModel::isAutomationEnabled() const
{
    return plugin_.state().isConfigured();
}
