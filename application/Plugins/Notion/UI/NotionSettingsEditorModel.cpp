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

void NotionSettingsEditorModel::save(std::function<void()> done)
{
    QCoro::Task<> save = runSave(this, lifetime_.watcher(), std::move(done));
}

QCoro::Task<> NotionSettingsEditorModel::runSave(NotionSettingsEditorModel* model, LifetimeGuard::Watcher watcher,
                                                 std::function<void()> done)
{
    const std::string apiKey = model->apiKey_;
    const std::string parentPage = model->parentPage_;
    try {
        co_await model->plugin_.configuration().save(apiKey, parentPage);
    } catch (const DescribedError& error) {
        if (watcher.isAlive()) {
            model->feedback_ = PluginFeedback{error.description(), true};
            done();
        }
        co_return;
    }
    if (!watcher.isAlive()) {
        co_return;
    }
    if (model->apiKey_ == apiKey && model->parentPage_ == parentPage) {
        model->synchronize();
    }
    model->feedback_ = PluginFeedback{configuredMessage, false};
    done();
}

void NotionSettingsEditorModel::disconnect(std::function<void()> done)
{
    QCoro::Task<> disconnect = runDisconnect(this, lifetime_.watcher(), std::move(done));
}

QCoro::Task<> NotionSettingsEditorModel::runDisconnect(NotionSettingsEditorModel* model,
                                                       LifetimeGuard::Watcher watcher, std::function<void()> done)
{
    try {
        co_await model->plugin_.configuration().disconnect();
    } catch (const DescribedError& error) {
        if (watcher.isAlive()) {
            model->feedback_ = PluginFeedback{error.description(), true};
            done();
        }
        co_return;
    }
    if (!watcher.isAlive()) {
        co_return;
    }
    model->synchronize();
    model->feedback_ = PluginFeedback{disconnectedMessage, false};
    done();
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
