#pragma once

#include "Domain/AIConnectionOption.h"
#include "Support/CancellationToken.h"
#include "Views/Settings/Components/SettingsPage.h"

#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

class AIConfigurationStore;
class AIProviderConnectionEditor;
class AIProviderModelEditor;
class AIProviderOverview;
class AIProviderUsageControl;
class AppPreferencesStore;
class ConnectionStoresObserver;
class SettingsFeedbackSection;
struct OrvaneViewContext;

// The settings page of one connection: its logo, name and status, then "Connection" (key or
// sign-in), "Model", "Usage" and the last key or sign-in message. Coming on screen it clears
// a message left by another page. The ChatGPT page loads the account's models while shown:
// once when it comes on screen signed in, and again each time "signed in" changes; leaving
// the page, or a change, cancels a load in flight, and a cancelled load changes nothing.
class AIProviderSettingsPage : public SettingsPage {
public:
    AIProviderSettingsPage(AIConnectionOption option, AppPreferencesStore& preferences,
                           AIConfigurationStore& configuration, const OrvaneViewContext* context = nullptr,
                           QWidget* parent = nullptr);
    ~AIProviderSettingsPage() override;

    AIConnectionOption option() const { return option_; }
    AIProviderOverview* overview() const { return overview_; }
    AIProviderConnectionEditor* connectionEditor() const { return editor_; }
    AIProviderModelEditor* modelEditor() const { return modelEditor_; }
    AIProviderUsageControl* usageControl() const { return usage_; }
    // The feedback section, or none while the store holds no message.
    SettingsFeedbackSection* feedbackSection() const { return feedback_; }
    // Whether a load of the account's models runs.
    bool isRefreshingModels() const { return modelRefresh_.has_value(); }

    // Reads the stores again; the store observer calls it on the turn after a change.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool refreshesModels() const;
    void startModelRefresh();
    void cancelModelRefresh();
    static QCoro::Task<> runModelRefresh(QPointer<AIProviderSettingsPage> page, CancellationToken token);

    AIConnectionOption option_;
    AppPreferencesStore& preferences_;
    AIConfigurationStore& configuration_;
    AIProviderOverview* overview_;
    AIProviderConnectionEditor* editor_;
    AIProviderModelEditor* modelEditor_;
    AIProviderUsageControl* usage_;
    SettingsFeedbackSection* feedback_ = nullptr;
    ConnectionStoresObserver* observer_;
    bool isOnScreen_ = false;
    // What the running load was started for: ChatGPT and signed in.
    bool refreshKey_ = false;
    std::optional<CancellationToken> modelRefresh_;
};
