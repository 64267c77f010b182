#pragma once

#include "AI/OrvaneGenerationService.h"
#include "AI/OrvaneImagePreparationService.h"
#include "AI/OrvaneModelFactory.h"
#include "AIRuntimeKit/SingleTurnAIRuntime.h"
#include "App/AnalyticsInvocationMetadataResolver.h"
#include "Analytics/AnalyticsTracking.h"
#include "App/AppRuntimeEnvironment.h"
#include "App/AppWindowsController.h"
#include "App/AttachedShell.h"
#include "App/ContentPreparationCoordinator.h"
#include "App/DoubleCopyIntakeController.h"
#include "App/FinderServiceCoordinator.h"
#include "Views/ForegroundSurfaceActivationController.h"
#include "App/LaunchTasksController.h"
#include "App/ResultPresentationController.h"
#include "ChatGPTAuthKit/HTTPChatGPTModelsClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTResponsesClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTTokenClient.h"
#include "ClaudeModel/HTTPClaudeMessagesClient.h"
#include "DoubleCopyKit/DoubleCopyEvent.h"
#include "Domain/ChatGPTLoginSuccess.h"
#include "Domain/PreparedContentEvent.h"
#include "GeminiModel/HTTPGeminiInteractionsClient.h"
#include "OpenAICompatibleKit/HTTPOpenAICompatibleClient.h"
#include "Plugins/Core/PluginRegistry.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Services/LaunchAtLogin/LaunchAtLoginController.h"
#include "Services/OrvaneAppModel.h"
#include "Services/OrvaneRequestFactory.h"
#include "Services/Updates/AppUpdateController.h"
#include "Support/LifetimeGuard.h"
#include "Support/Subscription.h"
#include "Views/OrvaneViewContext.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppCoordinator;
class FileOrvaneHistoryStore;
class PasteboardDoubleCopyMonitor;

// The application's root object, one per process: it makes every store and service once, in a
// fixed order, and attaches them to the panel shell when the shell is ready. Its flows are
// controllers of their own, which it holds and wires: the intake of double copies and of files
// sent from outside (`DoubleCopyIntakeController`), how results and notices reach the panel and
// when updates are probed (`ResultPresentationController`), the settings and setup windows
// (`AppWindowsController`), and what a start does after attaching (`LaunchTasksController`).
// It records usage events and keeps the application regular while one of its windows shows.
//
// The shell's coordinator is held weakly (`AttachedShell`): every step that needs it is skipped
// once it is gone. Every callback handed out holds the runtime weakly. Main thread only.
class AppRuntime {
public:
    static constexpr const char* hotkeyMigrationKey = LaunchTasksController::hotkeyMigrationKey;
    static constexpr const char* keychainService = "org.orvane.Orvane.ai";

    // Loads the preferences, reads the keyring and starts loading the history.
    explicit AppRuntime(AppRuntimeEnvironment environment);
    ~AppRuntime();
    AppRuntime(const AppRuntime&) = delete;
    AppRuntime& operator=(const AppRuntime&) = delete;

    // The one-time wiring to the shell; a second call does nothing.
    void attach(AppCoordinator& coordinator);
    bool isAttached() const { return intake_.doubleCopyMonitor() != nullptr; }

    OrvaneAppModel& model() { return *model_; }
    AppPreferencesStore& preferences() { return preferences_; }
    AIConfigurationStore& aiConfiguration() { return aiConfiguration_; }
    PluginRegistry& plugins() { return plugins_; }
    // The one context every panel view of the application is given.
    const OrvaneViewContext& viewContext() const { return viewContext_; }
    const AnalyticsInvocationMetadataResolver& analyticsInvocationMetadata() const
    {
        return analyticsInvocationMetadata_;
    }
    LaunchAtLoginController& launchAtLogin() { return launchAtLogin_; }
    AppUpdateController& updates() { return *updates_; }
    ForegroundSurfaceActivationController& foregroundSurfaces() { return foregroundSurfaces_; }
    // Tells a callback handed out by the wiring whether the runtime still exists.
    LifetimeGuard::Watcher lifetimeWatcher() const { return lifetime_->watcher(); }
    // No start was recorded before this one and setup was never completed.
    bool isFirstLaunch() const { return isFirstLaunch_; }
    PasteboardDoubleCopyMonitor* doubleCopyMonitor() const { return intake_.doubleCopyMonitor(); }
    const ContentPreparationCoordinator& contentPreparation() const { return contentPreparationCoordinator_; }
    // A triggered result is to open the panel when it finishes.
    bool shouldPresentTriggeredResult() const { return presentation_.shouldPresentTriggeredResult(); }

    // Copy intake (`DoubleCopyIntakeController`).
    void handleDoubleCopy(const DoubleCopyEvent& event) { intake_.handleDoubleCopy(event); }
    // Files a desktop entry handed over wait in the panel's banner for the person's click.
    bool offersHandedOverFiles() const { return intake_.filesOffer().isOffering(); }
    bool activeAIConnectionIsReady() { return intake_.activeAIConnectionIsReady(); }
    bool ensureActiveAIConnectionIsReady() { return intake_.ensureActiveAIConnectionIsReady(); }
    static constexpr const char* lockedKeyringMessage = DoubleCopyIntakeController::lockedKeyringMessage;
    void cancelContentPreparation() { intake_.cancelContentPreparation(); }
    void handlePreparedContentEvent(const PreparedContentEvent& event) { intake_.handlePreparedContentEvent(event); }
    static std::string skippedFilesMessage(const std::vector<std::string>& names)
    {
        return DoubleCopyIntakeController::skippedFilesMessage(names);
    }

    // Presentation (`ResultPresentationController`) and windows (`AppWindowsController`).
    void showUnattendedHome() { presentation_.showUnattendedHome(); }
    void showSettings() { windows_.showSettings(); }
    // The settings window's callbacks.
    void setKeepTarrowOpen(bool keepOpen) { windows_.setKeepTarrowOpen(keepOpen); }
    void showOnboardingFromSettings() { windows_.showOnboardingFromSettings(); }
    void resetAllSettings() { windows_.resetAllSettings(); }
    void handleSettingsReset() { windows_.handleSettingsReset(); }
    // The account's models are loaded again and the window the sign-in started from comes forward.
    void handleChatGPTLoginSuccess(const ChatGPTLoginSuccess& success);
    void trackOnboardingCompleted() { windows_.trackOnboardingCompleted(); }
    void refreshChatGPTModels() { launchTasks_.refreshChatGPTModels(); }

private:
    std::unique_ptr<OrvaneAppModel> makeModel();

    // First, and ended first: callbacks see the runtime gone before anything is destroyed.
    std::optional<LifetimeGuard> lifetime_{std::in_place};
    AppRuntimeEnvironment environment_;
    OrvaneViewContext viewContext_;
    FinderServiceCoordinator finderServiceCoordinator_;
    ForegroundSurfaceActivationController foregroundSurfaces_;
    AppPreferencesStore preferences_;
    std::unique_ptr<AnalyticsTracking> analytics_;
    AnalyticsInvocationMetadataResolver analyticsInvocationMetadata_;
    bool isFirstLaunch_ = false;
    HTTPOpenAICompatibleClient chatCompletionsClient_;
    HTTPChatGPTResponsesClient responsesClient_;
    HTTPClaudeMessagesClient claudeClient_;
    HTTPGeminiInteractionsClient geminiClient_;
    HTTPChatGPTTokenClient tokenClient_;
    HTTPChatGPTModelsClient modelsClient_;
    AIConfigurationStore aiConfiguration_;
    PluginRegistry plugins_;
    LaunchAtLoginController launchAtLogin_;
    std::unique_ptr<AppUpdateController> updates_;
    OrvaneRequestFactory requestFactory_;
    OrvaneModelFactory modelFactory_;
    SingleTurnAIRuntime generationRuntime_;
    OrvaneGenerationService generationService_;
    // Null when the environment gives a history store.
    std::unique_ptr<FileOrvaneHistoryStore> historyStore_;
    std::unique_ptr<OrvaneAppModel> model_;
    SingleTurnAIRuntime imageRuntime_;
    OrvaneImagePreparationService imagePreparation_;
    ContentPreparationCoordinator contentPreparationCoordinator_;
    AttachedShell shell_;
    std::vector<Subscription> subscriptions_;
    // The flows, after everything they use: the copy monitor and the windows, which call back
    // into the stores, go before them.
    ResultPresentationController presentation_;
    AppWindowsController windows_;
    LaunchTasksController launchTasks_;
    DoubleCopyIntakeController intake_;
};
