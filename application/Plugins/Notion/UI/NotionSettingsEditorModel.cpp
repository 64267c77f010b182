/*
 * Holds the form's drafts and the last outcome apart from the widgets, and runs save and
 * disconnect on the plug-in's configuration. Both go through reportChange, which waits for the
 * change and then records the outcome before it calls done, so a refresh made there shows the
 * result.
 */
#include "Plugins/Notion/UI/NotionSettingsEditorModel.h"

#include "Plugins/Notion/NotionPlugin.h"
#include "Support/DescribedError.h"
#include "Support/UnicodeText.h"

// The page stored now counts as seen, so noteStoredPage() resets the drafts only after a later
// change.
NotionSettingsEditorModel::NotionSettingsEditorModel(NotionPlugin& plugin)
    : plugin_(plugin), seenParentPageID_(plugin.configuration().parentPageID.value())
{
}

bool NotionSettingsEditorModel::canSave() const
{
    // Tests only for blank text; a malformed reference passes here, and the save then fails with
    // an error shown as feedback.
    if (trimmingWhitespaceAndNewlines(parentPage_).empty()) {
        return false;
    }
    return plugin_.configuration().hasAPIKey.value() || !trimmingWhitespaceAndNewlines(apiKey_).empty();
}

void NotionSettingsEditorModel::save(std::function<void()> done)
{
    const std::string apiKey = apiKey_;
    const std::string parentPage = parentPage_;
    // Text typed while the keyring answered stays in the fields.
    auto keepsTypedText = [this, apiKey, parentPage] {
        // One differing draft is enough to skip this reset of both.
        if (apiKey_ == apiKey && parentPage_ == parentPage) {
            synchronize();
        }
    };
    // The task is dropped, not awaited. The coroutine goes on with its arguments in its own frame.
    QCoro::Task<> save = reportChange(this, lifetime_.watcher(), plugin_.configuration().save(apiKey, parentPage),
                                      std::move(keepsTypedText), configuredMessage, std::move(done));
}

void NotionSettingsEditorModel::disconnect(std::function<void()> done)
{
    QCoro::Task<> disconnect = reportChange(
        this, lifetime_.watcher(), plugin_.configuration().disconnect(), [this] { synchronize(); }, disconnectedMessage,
        std::move(done));
}

QCoro::Task<> NotionSettingsEditorModel::reportChange(NotionSettingsEditorModel* model, LifetimeGuard::Watcher watcher,
                                                      QCoro::Task<> change, std::function<void()> afterSuccess,
                                                      std::string successMessage, std::function<void()> done)
{
    try {
        co_await std::move(change);
    } catch (const DescribedError& error) {
        // The model and whatever done captured may be gone after the wait, so neither is touched
        // without this check.
        if (watcher.isAlive()) {
            model->feedback_ = PluginFeedback{error.description(), true};
            done();
        }
        co_return;
    }
    if (!watcher.isAlive()) {
        co_return;
    }
    // Runs before done, so the refresh there already sees the reset drafts.
    afterSuccess();
    model->feedback_ = PluginFeedback{std::move(successMessage), false};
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
    // Compares with the page last seen, not with the draft. With "A" stored and seen, a typed "Ab"
    // survives each refresh until the stored page itself changes.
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
    // Goes through the plug-in for its check of the setup, which the configuration does not make.
    plugin_.setAutomaticallySavesResults(enabled);
}

bool NotionSettingsEditorModel::isAutomationEnabled() const
{
    return plugin_.state().isConfigured();
}
