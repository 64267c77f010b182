#include "Plugins/Notion/UI/NotionSettingsEditorModel.h"

#include "Plugins/Notion/NotionPlugin.h"
#include "Support/DescribedError.h"
#include "Support/UnicodeText.h"

NotionSettingsEditorModel::NotionSettingsEditorModel(NotionPlugin& plugin)
    : plugin_(plugin), seenParentPageID_(plugin.configuration().parentPageID.value())
{
}

bool NotionSettingsEditorModel::canSave() const
{
    if (trimmingWhitespaceAndNewlines(parentPage_).empty()) {
        return false;
    }
    return plugin_.configuration().hasAPIKey.value() || !trimmingWhitespaceAndNewlines(apiKey_).empty();
}

void NotionSettingsEditorModel::save()
{
    try {
        plugin_.configuration().save(apiKey_, parentPage_);
    } catch (const DescribedError& error) {
        feedback_ = PluginFeedback{error.description(), true};
        return;
    }
    synchronize();
    feedback_ = PluginFeedback{configuredMessage, false};
}

void NotionSettingsEditorModel::disconnect()
{
    try {
        plugin_.configuration().disconnect();
    } catch (const DescribedError& error) {
        feedback_ = PluginFeedback{error.description(), true};
        return;
    }
    synchronize();
    feedback_ = PluginFeedback{disconnectedMessage, false};
}

void NotionSettingsEditorModel::synchronize()
{
    parentPage_ = plugin_.configuration().parentPageID.value();
    apiKey_.clear();
}

void NotionSettingsEditorModel::noteStoredPage()
{
    const std::string& stored = plugin_.configuration().parentPageID.value();
    if (stored != seenParentPageID_) {
        seenParentPageID_ = stored;
        synchronize();
    }
}

bool NotionSettingsEditorModel::showsDisconnect() const
{
    return plugin_.hasStoredConfiguration();
}

std::string NotionSettingsEditorModel::keyPlaceholder() const
{
    return plugin_.configuration().hasAPIKey.value() ? "Saved in the keyring" : "ntn_…";
}

bool NotionSettingsEditorModel::automaticallySavesResults() const
{
    return plugin_.configuration().automaticallySavesResults.value();
}

void NotionSettingsEditorModel::setAutomaticallySavesResults(bool enabled)
{
    plugin_.setAutomaticallySavesResults(enabled);
}

bool NotionSettingsEditorModel::isAutomationEnabled() const
{
    return plugin_.state().isConfigured();
}
