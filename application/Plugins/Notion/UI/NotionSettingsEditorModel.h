#pragma once

#include "Plugins/UI/PluginFeedback.h"
#include "Support/LifetimeGuard.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>

class NotionPlugin;

// What the Notion settings page decides: the two text drafts, when "Save Configuration" may
// run, saving and disconnecting through the plug-in's configuration, and the automatic-save
// switch. The stored key is never read into a draft. Main thread only.
class NotionSettingsEditorModel {
public:
    static constexpr const char* configuredMessage = "Notion is configured.";
    static constexpr const char* disconnectedMessage = "Notion disconnected.";

    explicit NotionSettingsEditorModel(NotionPlugin& plugin);

    NotionPlugin& plugin() const { return plugin_; }

    const std::string& apiKey() const { return apiKey_; }
    const std::string& parentPage() const { return parentPage_; }
    void setAPIKey(std::string draft) { apiKey_ = std::move(draft); }
    void setParentPage(std::string draft) { parentPage_ = std::move(draft); }
    const std::optional<PluginFeedback>& feedback() const { return feedback_; }

    // The page draft is not blank, and a key is stored or the key draft is not blank. The
    // reference itself is checked by the save.
    bool canSave() const;
    // Stores both drafts; on success the fields show what is stored (unless the person typed
    // while the keyring answered: then the drafts stay), on failure both drafts stay as typed
    // and the feedback holds the reason. `done` runs once the outcome is known, unless the
    // model has gone by then.
    void save(std::function<void()> done);
    // Forgets the key, the page and the switch (after the person confirmed); `done` as above.
    void disconnect(std::function<void()> done);
    // The page draft becomes the stored page ID and the key draft empties.
    void synchronize();
    // Synchronises when the stored page ID changed since the last look (a save or a disconnect,
    // here or elsewhere); the first look only takes note.
    void noteStoredPage();

    bool showsDisconnect() const;
    // The key field's placeholder: the keyring text once a key is stored, else the form of a
    // Notion integration key.
    std::string keyPlaceholder() const;
    bool automaticallySavesResults() const;
    // Switching on while Notion is not configured does nothing; the switch reads back off.
    void setAutomaticallySavesResults(bool enabled);
    bool isAutomationEnabled() const;

private:
    // Awaits a change of the configuration, then reports its outcome in the feedback and
    // calls `done`; `afterSuccess` runs first when it succeeded. Nothing once the model is gone.
    static QCoro::Task<> reportChange(NotionSettingsEditorModel* model, LifetimeGuard::Watcher watcher,
                                      QCoro::Task<> change, std::function<void()> afterSuccess,
                                      std::string successMessage, std::function<void()> done);

    NotionPlugin& plugin_;
    std::string apiKey_;
    std::string parentPage_;
    std::optional<PluginFeedback> feedback_;
    std::string seenParentPageID_;
    LifetimeGuard lifetime_;
};
