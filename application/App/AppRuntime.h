#pragma once

#include "AI/OrvaneGenerationService.h"
#include "AI/OrvaneImagePreparationService.h"
#include "AI/OrvaneModelFactory.h"
#include "AIRuntimeKit/SingleTurnAIRuntime.h"
#include "App/AnalyticsInvocationMetadataResolver.h"
#include "Analytics/AnalyticsTracking.h"
#include "App/AppRuntimeEnvironment.h"
#include "App/ContentPreparationCoordinator.h"
#include "App/FinderServiceCoordinator.h"
#include "Views/ForegroundSurfaceActivationController.h"
#include "ChatGPTAuthKit/HTTPChatGPTModelsClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTResponsesClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTTokenClient.h"
#include "ClaudeModel/HTTPClaudeMessagesClient.h"
#include "DoubleCopyKit/DoubleCopyEvent.h"

#include <cstdint>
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
class CoordinatorBox;
class FileOrvaneHistoryStore;
class PasteboardDoubleCopyMonitor;

// The application's root object, one per process: it makes every store and service once, in a
// fixed order, and attaches them to the panel shell when the shell is ready. It takes double
// copies and files sent from outside, decides when the panel opens on a result, routes notices to
// the shell's status and owns the settings and setup windows. It records usage events, probes for
// updates (forced once at attachment, then at most every six hours when the application becomes
// active or the panel expands) and keeps the application regular while one of its windows shows.
//
// The shell's coordinator is held weakly (through its box): every step that needs it is skipped
// once it is gone. Every callback handed out holds the runtime weakly. Main thread only.
class AppRuntime {
public:
    static constexpr const char* hotkeyMigrationKey = "orvane.migration.optionSpaceDefault.v1";
    static constexpr const char* keychainService = "org.orvane.Orvane.ai";

    // Loads the preferences, reads the keyring and starts loading the history.
    explicit AppRuntime(AppRuntimeEnvironment environment);
    ~AppRuntime();
    AppRuntime(const AppRuntime&) = delete;
    AppRuntime& operator=(const AppRuntime&) = delete;

    // The one-time wiring to the shell; a second call does nothing.
    void attach(AppCoordinator& coordinator);
    bool isAttached() const { return doubleCopyMonitor_ != nullptr; }

    OrvaneAppModel& model() { return *model_; }
    AppPreferencesStore& preferences() { return preferences_; }
    AIConfigurationStore& aiConfiguration() { return aiConfiguration_; }
    PluginRegistry& plugins() { return plugins_; }
    // The one context every panel view of the application is given.
    const OrvaneViewContext& viewContext() const { return viewContext_; }
    const OrvaneRequestFactory& requestFactory() const { return requestFactory_; }
    const AnalyticsInvocationMetadataResolver& analyticsInvocationMetadata() const { return analyticsInvocationMetadata_; }
    AnalyticsTracking& analytics() { return *analytics_; }
    LaunchAtLoginController& launchAtLogin() { return launchAtLogin_; }
    AppUpdateController& updates() { return *updates_; }
    ForegroundSurfaceActivationController& foregroundSurfaces() { return foregroundSurfaces_; }
    // Tells a callback handed out by the wiring whether the runtime still exists.
    LifetimeGuard::Watcher lifetimeWatcher() const { return lifetime_.watcher(); }
    // No start was recorded before this one and setup was never completed.
    bool isFirstLaunch() const { return isFirstLaunch_; }
    PasteboardDoubleCopyMonitor* doubleCopyMonitor() const { return doubleCopyMonitor_.get(); }
    const ContentPreparationCoordinator& contentPreparation() const { return contentPreparationCoordinator_; }
    // A triggered result is to open the panel when it finishes.
    bool shouldPresentTriggeredResult() const { return shouldPresentTriggeredResult_; }

    // Copy intake. While the stored credentials are being read, the copy waits for the read
    // (only the latest waiting copy goes on) and the compact panel shows that it works; a
    // read that failed is tried again first, which asks again to unlock a locked keyring.
    void handleDoubleCopy(const DoubleCopyEvent& event);
    // Whether the chosen connection can generate now: a ChatGPT account signed in, else a key
    // saved for the chosen provider (not checked with the provider), as last read.
    bool activeAIConnectionIsReady();
    // Whether the chosen connection's stored key or sign-in is in a locked keyring.
    bool activeAIConnectionIsLocked();
    // The same; when not ready the setup window opens at its AI step, and when its credential
    // is locked the panel's banner says so instead.
    bool ensureActiveAIConnectionIsReady();
    static constexpr const char* lockedKeyringMessage = "The keyring is locked. Unlock it to use your saved key.";
    // Stops the running preparation; a preparing phase it leaves becomes idle.
    void cancelContentPreparation();
    void handlePreparedContentEvent(const PreparedContentEvent& event);
    // Files sent from the file manager: always summarized, started by hand, whatever the
    // connection (a missing one fails in the generation).
    void summarizeFilesFromOutside(std::vector<std::string> fileURLs, std::optional<CopySourceApplication> source);
    // A second start of the program: the panel shows as the tray's "Show" shows it.
    void showPanelForSecondStart();
    // `orvane --toggle-panel`: what a press of the global shortcut does.
    void togglePanelFromOutside();
    // "Skipped unreadable files: a, b, c, and 2 more."
    static std::string skippedFilesMessage(const std::vector<std::string>& names);
    // The banner of a start whose preferences file could not be read and was moved to `setAside`.
    static std::string preferencesResetMessage(const std::filesystem::path& setAside);

    // Presentation and windows.
    // Opens the panel's home on the current result: unattended for the auto-close time (whole
    // seconds) when results close themselves, else as if the person opened it. The status
    // present when called survives the home switch.
    void showUnattendedHome();
    void showSettings();
    // The settings window's callbacks.
    void setKeepTarrowOpen(bool keepOpen);
    void showOnboardingFromSettings();
    void resetAllSettings();
    void handleSettingsReset();
    void handleChatGPTLoginSuccess(const ChatGPTLoginSuccess& success);
    // Setup finished: records which connection and default action it chose.
    void trackOnboardingCompleted();
    // Awaits the account's model list and, when it loaded, keeps the chosen ChatGPT model one
    // the account offers.
    void refreshChatGPTModels();

private:
    AppCoordinator* coordinator() const;
    OrvaneInvocationMetadata invocationMetadata(OrvaneTriggerSource trigger) const;
    SettingsWindowPresenting* prepareSettingsWindow(AppState& appState);
    OnboardingWindowPresenting* prepareOnboardingWindow(AppState& appState);
    void startContentPreparationServices();
    void migrateLegacyDefaultHotkeyIfNeeded(AppState& appState);
    // What follows the panel's first frame: the update probe, the model list, the banner of
    // preferences that were reset, the setup window.
    void finishLaunching();
    void showPreferencesResetBanner();
    void bindPresentationState(AppCoordinator& coordinator);
    void respondToDoubleCopy(const DoubleCopyEvent& event);
    static QCoro::Task<> respondAfterCredentialsRead(AppRuntime* runtime, LifetimeGuard::Watcher watcher,
                                                     DoubleCopyEvent event, std::uint64_t generation);
    void startPreparation(const DoubleCopyEvent& event);
    void beginPreparingContent(const PreparedContentContext& context);
    void presentPreparedContent(const PreparedContent& content, const PreparedContentContext& context);
    void handlePreparationFailure(const std::string& message);
    void setStatusMessage(std::optional<std::string> message);
    void showLockedKeyringBanner();
    void showWaitingForKeyring();
    void endWaitingForKeyring();
    void probeForUpdates(bool force);

    static QCoro::Task<> runModelRefresh(AppRuntime* runtime, LifetimeGuard::Watcher watcher);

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
    std::unique_ptr<FileOrvaneHistoryStore> historyStore_;
    std::unique_ptr<OrvaneAppModel> model_;
    SingleTurnAIRuntime imageRuntime_;
    OrvaneImagePreparationService imagePreparation_;
    ContentPreparationCoordinator contentPreparationCoordinator_;
    std::shared_ptr<CoordinatorBox> coordinatorBox_;
    std::unique_ptr<PasteboardDoubleCopyMonitor> doubleCopyMonitor_;
    std::unique_ptr<OnboardingWindowPresenting> onboardingWindow_;
    std::unique_ptr<SettingsWindowPresenting> settingsWindow_;
    bool shouldPresentTriggeredResult_ = false;
    std::vector<Subscription> subscriptions_;
    // Declared last: callbacks see the runtime gone before anything else is destroyed.
    // Tells the latest double copy from earlier ones still waiting for the keyring.
    std::uint64_t doubleCopyGeneration_ = 0;
    // The compact panel shows a copy waiting for the keyring as work under way.
    bool showsWaitingForKeyring_ = false;
    LifetimeGuard lifetime_;
};
