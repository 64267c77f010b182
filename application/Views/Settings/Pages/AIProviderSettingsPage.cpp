#include "Views/Settings/Pages/AIProviderSettingsPage.h"

#include "Services/AIConnectionOptionSelection.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Support/DetachedTask.h"
#include "Views/OrvaneViewContext.h"
#include "Views/Settings/AIConnectionStatus.h"
#include "Views/Settings/AIProviderPresentationState.h"
#include "Views/Settings/Components/AIProviderConnectionEditor.h"
#include "Views/Settings/Components/AIProviderModelEditor.h"
#include "Views/Settings/Components/AIProviderOverview.h"
#include "Views/Settings/Components/AIProviderUsageControl.h"
#include "Views/Settings/Components/SettingsFeedbackSection.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "Views/Settings/ConnectionStoresObserver.h"

#include <QShowEvent>

AIProviderSettingsPage::AIProviderSettingsPage(AIConnectionOption option, AppPreferencesStore& preferences,
                                               AIConfigurationStore& configuration, const OrvaneViewContext* context,
                                               QWidget* parent)
    : SettingsPage(parent), option_(option), preferences_(preferences), configuration_(configuration)
{
    const bool isDefault = connectionOption(preferences) == option;
    overview_ = new AIProviderOverview(option, presentationState(option, preferences, configuration), context);
    addSection(overview_);

    auto* connection = new SettingsSection(std::string("Connection"));
    editor_ = new AIProviderConnectionEditor(option, isDefault, configuration, context);
    connection->addRow(editor_);
    addSection(connection);

    auto* model = new SettingsSection(std::string("Model"));
    modelEditor_ =
        new AIProviderModelEditor(option, preferences, configuration, context ? &context->frameClock : nullptr);
    model->addRow(modelEditor_);
    addSection(model);

    auto* usage = new SettingsSection(std::string("Usage"));
    usage_ = new AIProviderUsageControl(option, preferences, configuration);
    usage->addRow(usage_);
    addSection(usage);

    observer_ = new ConnectionStoresObserver(
        preferences, configuration, [this] { refresh(); }, this);
    refresh();
}

AIProviderSettingsPage::~AIProviderSettingsPage()
{
    cancelModelRefresh();
}

void AIProviderSettingsPage::refresh()
{
    overview_->setStatus(presentationState(option_, preferences_, configuration_));
    editor_->setActive(connectionOption(preferences_) == option_);
    editor_->refresh();
    modelEditor_->refresh();
    usage_->refresh();

    SettingsFeedbackSection::show(configuration_.feedback(), feedback_, *this);

    if (isOnScreen_ && refreshesModels() != refreshKey_) {
        startModelRefresh();
    }
}

void AIProviderSettingsPage::showEvent(QShowEvent* event)
{
    SettingsPage::showEvent(event);
    if (event->spontaneous() || isOnScreen_) {
        return;
    }
    isOnScreen_ = true;
    configuration_.feedback = std::nullopt;
    startModelRefresh();
}

void AIProviderSettingsPage::hideEvent(QHideEvent* event)
{
    SettingsPage::hideEvent(event);
    if (event->spontaneous()) {
        return;
    }
    isOnScreen_ = false;
    cancelModelRefresh();
    // What this page's key operations reported goes with it: the next page the person
    // opens would show it as its own.
    configuration_.feedback = std::nullopt;
}

bool AIProviderSettingsPage::refreshesModels() const
{
    return option_ == AIConnectionOption::chatGPT && AIConnectionStatus::isConnected(option_, configuration_);
}

void AIProviderSettingsPage::startModelRefresh()
{
    cancelModelRefresh();
    refreshKey_ = refreshesModels();
    const CancellationToken token;
    modelRefresh_ = token;
    startDetached([page = QPointer(this), token] { return runModelRefresh(page, token); });
}

void AIProviderSettingsPage::cancelModelRefresh()
{
    if (modelRefresh_) {
        modelRefresh_->cancel();
        modelRefresh_.reset();
    }
}

QCoro::Task<> AIProviderSettingsPage::runModelRefresh(QPointer<AIProviderSettingsPage> page, CancellationToken token)
{
    if (!page || token.isCancelled() || !page->refreshesModels()) {
        if (page && !token.isCancelled()) {
            page->modelRefresh_.reset();
        }
        co_return;
    }
    AIConfigurationStore& configuration = page->configuration_;
    AppPreferencesStore& preferences = page->preferences_;
    const bool loaded = co_await configuration.refreshChatGPTModels(token);
    // A cancelled load (the page left, or "signed in" changed) reports false and changes nothing.
    if (!page || token.isCancelled()) {
        co_return;
    }
    page->modelRefresh_.reset();
    if (loaded) {
        preferences.reconcileChatGPTModelSelection(configuration.chatGPTModels());
    }
}
