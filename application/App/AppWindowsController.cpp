/*
 * Opens, raises and resets through two windows that are created lazily by factories and owned
 * here. Showing a window goes through its prepare method, which makes sure the stored credentials
 * are read before the window can exist. The panel is reached through the attached shell, and steps
 * that need it are skipped when the coordinator is gone, while resets of the application's own
 * stores still run.
 */
#include "App/AppWindowsController.h"

#include "Analytics/AnalyticsEvent.h"
#include "Analytics/AnalyticsTracking.h"
#include "App/AttachedShell.h"
#include "Views/ForegroundSurfaceActivationController.h"
#include "Plugins/Core/PluginRegistry.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Services/LaunchAtLogin/LaunchAtLoginController.h"
#include "Services/OrvaneRequestFactory.h"
#include "Support/StartupTrace.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/AppState.h"

// Apart from the two factories, Parts holds references, so what they name must outlive this
// controller.
AppWindowsController::AppWindowsController(Parts parts) : parts_(std::move(parts)) {}

SettingsWindowPresenting* AppWindowsController::prepareSettingsWindow(AppState& appState)
{
    // Runs on every call, not only the first, and before the factory, so a new window never starts
    // from credentials still unread.
    parts_.aiConfiguration.readStoredCredentialsIfNeeded();
    if (!settingsWindow_ && parts_.makeSettingsWindow) {
        settingsWindow_ = parts_.makeSettingsWindow(parts_.runtime, appState);
    }
    return settingsWindow_.get();
}

OnboardingWindowPresenting* AppWindowsController::prepareOnboardingWindow(AppState& appState)
{
    parts_.aiConfiguration.readStoredCredentialsIfNeeded();
    if (!onboardingWindow_ && parts_.makeOnboardingWindow) {
        // Inside the branch, so the step spans only the making of the window and a later call that
        // reuses it adds none.
        const StartupTrace::Step step("setup window");
        onboardingWindow_ = parts_.makeOnboardingWindow(parts_.runtime, appState);
    }
    return onboardingWindow_.get();
}

void AppWindowsController::showSettings()
{
    AppCoordinator* shell = parts_.shell.coordinator();
    if (shell == nullptr) {
        return;
    }
    SettingsWindowPresenting* settings = prepareSettingsWindow(shell->appState());
    // Visibility is read before the window is brought forward, so the event counts openings:
    // asking again while the window shows records nothing. A missing window counts as not visible.
    if (settings == nullptr || !settings->isWindowVisible()) {
        parts_.analytics.track(AnalyticsEvent::settingsOpened());
    }
    if (settings) {
        parts_.foregroundSurfaces.present(ForegroundSurfaceActivationController::Surface::settings);
        settings->bringForward();
    }
    shell->hideTarrow();
}

void AppWindowsController::setKeepTarrowOpen(bool keepOpen)
{
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        shell->setKeepTarrowOpen(keepOpen);
    }
}

void AppWindowsController::showOnboardingFromSettings()
{
    // The settings window closes even when the shell is gone; it is hidden rather than destroyed,
    // so settingsWindow_ stays valid for the next opening.
    if (settingsWindow_) {
        settingsWindow_->close();
    }
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        parts_.analytics.track(AnalyticsEvent::onboardingRestarted());
        if (OnboardingWindowPresenting* onboarding = prepareOnboardingWindow(shell->appState())) {
            onboarding->show(OnboardingStep::welcome);
        }
    }
}

void AppWindowsController::trackOnboardingCompleted()
{
    // The connection is looked up for the default action as it stands now, so this must be called
    // after setup has stored its choices.
    const OrvaneAction action = parts_.preferences.defaultAction();
    const OrvaneGenerationMetadata metadata = parts_.requestFactory.generationMetadata(action);
    parts_.analytics.track(
        AnalyticsEvent::onboardingCompleted(metadata.providerIdentifier, metadata.authMethodIdentifier, action));
}

void AppWindowsController::resetAllSettings()
{
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        shell->resetAllSettingsToDefaults();
    }
    // Follows the shell's own reset so that the dark, solid appearance set in there is the last
    // one written.
    handleSettingsReset();
}

void AppWindowsController::handleSettingsReset()
{
    // Only the appearance needs the shell; the preferences, plug-ins and login item below are
    // reset without it.
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        AppState& appState = shell->appState();
        TarrowAppearancePreferences appearance = appState.appearancePreferences();
        appearance.chromePalette = TarrowChromePalette::dark;
        appearance.surfaceStyle = TarrowSurfaceStyle::solid;
        appState.replaceAppearancePreferences(appearance);
    }
    parts_.preferences.resetProductSettings();
    // Results that finished before the reset may still be waiting to be saved, so the queue is
    // emptied as well as each plug-in's automatic saving being switched off.
    parts_.plugins.automaticSaveCoordinator().cancelPending();
    for (OrvanePluginModule* plugin : parts_.plugins.plugins()) {
        plugin->setAutomaticallySavesResults(false);
    }
    parts_.launchAtLogin.setEnabled(false);
}

void AppWindowsController::raiseAfterSignIn(const ChatGPTLoginSuccess& success)
{
    switch (success.source) {
    case ChatGPTLoginSource::settings:
        // A window already on screen is only raised, which leaves the panel alone; showSettings()
        // would also hide it. That path is for a window closed or never made, and it records an
        // opening.
        if (settingsWindow_ && settingsWindow_->isWindowVisible()) {
            parts_.foregroundSurfaces.present(ForegroundSurfaceActivationController::Surface::settings);
            settingsWindow_->bringForward();
        } else {
            showSettings();
        }
        break;
    case ChatGPTLoginSource::onboarding:
        // Nothing is created here: without a setup window there is none to return to, and the
        // sign-in ends quietly.
        if (onboardingWindow_) {
            onboardingWindow_->raiseAfterSignIn();
        }
        break;
    }
}
