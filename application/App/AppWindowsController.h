#pragma once

#include "App/AppRuntimeEnvironment.h"
#include "Domain/ChatGPTLoginSuccess.h"

#include <memory>

class AIConfigurationStore;
class AnalyticsTracking;
class AppPreferencesStore;
class AppRuntime;
class AppState;
class AttachedShell;
class ForegroundSurfaceActivationController;
class LaunchAtLoginController;
class OrvaneRequestFactory;
class PluginRegistry;

// The settings and setup windows: each made on first use and kept for the process (closing one
// only hides it), the settings window's callbacks, and raising the window a ChatGPT sign-in
// started from. Main thread only.
class AppWindowsController {
public:
    struct Parts {
        // What the window factories are handed.
        AppRuntime& runtime;
        AttachedShell& shell;
        AppPreferencesStore& preferences;
        AIConfigurationStore& aiConfiguration;
        PluginRegistry& plugins;
        LaunchAtLoginController& launchAtLogin;
        AnalyticsTracking& analytics;
        const OrvaneRequestFactory& requestFactory;
        ForegroundSurfaceActivationController& foregroundSurfaces;
        // Without one the window is never shown.
        AppRuntimeEnvironment::SettingsWindowFactory makeSettingsWindow;
        AppRuntimeEnvironment::OnboardingWindowFactory makeOnboardingWindow;
    };

    explicit AppWindowsController(Parts parts);
    AppWindowsController(const AppWindowsController&) = delete;
    AppWindowsController& operator=(const AppWindowsController&) = delete;

    // Each reads the stored credentials first (the windows show them) and makes its window on
    // first use; null without a factory.
    SettingsWindowPresenting* prepareSettingsWindow(AppState& appState);
    OnboardingWindowPresenting* prepareOnboardingWindow(AppState& appState);

    void showSettings();
    // The settings window's callbacks.
    void setKeepTarrowOpen(bool keepOpen);
    void showOnboardingFromSettings();
    void resetAllSettings();
    void handleSettingsReset();
    // After a ChatGPT sign-in: the window it was started from comes forward (the settings
    // window opens when it was closed meanwhile).
    void raiseAfterSignIn(const ChatGPTLoginSuccess& success);
    // Setup finished: records which connection and default action it chose.
    void trackOnboardingCompleted();

private:
    Parts parts_;
    std::unique_ptr<OnboardingWindowPresenting> onboardingWindow_;
    // Declared after the setup window: it goes first.
    std::unique_ptr<SettingsWindowPresenting> settingsWindow_;
};
