/*
 * Runs the start-up work in two stages: the shortcut migration at once, and the rest through a
 * callback that may wait for the panel's first frame. That callback and the model refresh both
 * outlive the call that starts them, so each carries a watcher and checks it before touching this
 * object. The remaining steps run in a fixed order in one method, and the model refresh finishes
 * on its own later.
 */
#include "App/LaunchTasksController.h"

#include "Analytics/AnalyticsEvent.h"
#include "Analytics/AnalyticsTracking.h"
#include "App/AppWindowsController.h"
#include "App/AttachedShell.h"
#include "App/ResultPresentationController.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Support/DetachedTask.h"
#include "Support/UserDefaults.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/System/TarrowHotkey.h"

#include <exception>

namespace {

// The default shortcut of earlier versions, Ctrl+Alt+";".
bool isLegacyDefaultHotkey(const TarrowHotkey& hotkey)
{
    // All three parts must match, so a shortcut that differs in any of them counts as the person's
    // choice and is kept.
    return hotkey.keyCode == 41 && hotkey.carbonModifiers == 0x900 && hotkey.keySymbol == ";";
}

} // namespace

LaunchTasksController::LaunchTasksController(Parts parts) : parts_(std::move(parts)) {}

void LaunchTasksController::migrateLegacyDefaultHotkeyIfNeeded(AppState& appState)
{
    // A missing flag reads as false, so the migration runs when nothing has been stored yet.
    if (parts_.defaults.boolValue(hotkeyMigrationKey).value_or(false)) {
        return;
    }
    if (isLegacyDefaultHotkey(appState.hotkey())) {
        appState.replaceHotkey(TarrowHotkey::default_());
    }
    // Recorded even when nothing was replaced: someone who later picks the old combination on
    // purpose keeps it at the next start.
    parts_.defaults.trySet(hotkeyMigrationKey, UserDefaultsValue{true});
}

void LaunchTasksController::finishAfterFirstPanelFrame()
{
    // The panel shows first; the setup window and the network follow its first frame.
    const auto afterLaunch = [this, watcher = parts_.lifetime.watcher()] {
        // The frame may come after the runtime has gone; then the rest of the launch is skipped.
        if (watcher.isAlive()) {
            finishLaunching();
        }
    };
    if (parts_.afterFirstPanelFrame) {
        parts_.afterFirstPanelFrame(afterLaunch);
    } else {
        afterLaunch();
    }
}

void LaunchTasksController::finishLaunching()
{
    // The stored credentials are read before the model refresh starts, since both go through the
    // same store.
    parts_.aiConfiguration.readStoredCredentialsIfNeeded();
    parts_.presentation.probeForUpdates(true);
    refreshChatGPTModels();
    showPreferencesResetBanner();
    AppCoordinator* shell = parts_.shell.coordinator();
    // The window is prepared whether or not setup is finished, but shown only while it isn't.
    // Without a shell there is no window, yet the analytics event below is still sent.
    OnboardingWindowPresenting* onboarding =
        shell ? parts_.windows.prepareOnboardingWindow(shell->appState()) : nullptr;
    if (!parts_.preferences.hasCompletedOnboarding()) {
        if (onboarding) {
            onboarding->show(OnboardingStep::welcome);
        }
        parts_.analytics.track(AnalyticsEvent::onboardingStarted(parts_.isFirstLaunch));
    }
}

void LaunchTasksController::showPreferencesResetBanner()
{
    AppCoordinator* shell = parts_.shell.coordinator();
    if (!parts_.setAsidePreferencesFile || shell == nullptr) {
        return;
    }
    // Showing the panel clears the status, so the banner is raised after it.
    shell->showHome(TarrowExpansionBehavior::userInitiated());
    parts_.presentation.setStatusMessage(preferencesResetMessage(*parts_.setAsidePreferencesFile));
}

std::string LaunchTasksController::preferencesResetMessage(const std::filesystem::path& setAside)
{
    return "Your preferences could not be read and were reset. The old file was kept as " + setAside.string() + ".";
}

void LaunchTasksController::refreshChatGPTModels()
{
    // The coroutine is a static function taking its values as parameters, which are copied into
    // its frame. A coroutine lambda with captures would lose them once the lambda object was
    // destroyed.
    startDetached([tasks = this, watcher = parts_.lifetime.watcher()] { return runModelRefresh(tasks, watcher); });
}

QCoro::Task<> LaunchTasksController::runModelRefresh(LaunchTasksController* tasks, LifetimeGuard::Watcher watcher)
{
    // The watcher is tested before the raw pointer is used, because the pointer says nothing about
    // whether its object still exists.
    if (!watcher.isAlive()) {
        co_return;
    }
    try {
        QCoro::Task<bool> refresh = tasks->parts_.aiConfiguration.refreshChatGPTModels(CancellationToken());
        const bool refreshed = co_await std::move(refresh);
        // The runtime may have gone during the wait, so the watcher is asked again. When the
        // refresh reports false, the chosen model stays as it was.
        if (refreshed && watcher.isAlive()) {
            tasks->parts_.preferences.reconcileChatGPTModelSelection(tasks->parts_.aiConfiguration.chatGPTModels());
        }
    } catch (const std::exception&) {
        // The store reports its own failures.
    }
}
