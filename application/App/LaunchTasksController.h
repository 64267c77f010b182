#pragma once

#include "Support/LifetimeGuard.h"

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class AIConfigurationStore;
class AnalyticsTracking;
class AppPreferencesStore;
class AppState;
class AppWindowsController;
class AttachedShell;
class ResultPresentationController;
class UserDefaults;

// What a start does once the runtime is attached: the shortcut of earlier versions is replaced
// at once; after the panel's first frame the stored credentials are read, updates are probed
// (forced), the ChatGPT model list is refreshed, a reset of unreadable preferences is shown and
// the setup window opens when setup was never finished. Main thread only; what it hands out
// holds the runtime weakly.
class LaunchTasksController {
public:
    static constexpr const char* hotkeyMigrationKey = "orvane.migration.optionSpaceDefault.v1";

    struct Parts {
        AttachedShell& shell;
        UserDefaults& defaults;
        AppPreferencesStore& preferences;
        AIConfigurationStore& aiConfiguration;
        AnalyticsTracking& analytics;
        ResultPresentationController& presentation;
        AppWindowsController& windows;
        bool isFirstLaunch;
        // Where the preferences file was moved when it could not be read at this start.
        std::optional<std::filesystem::path> setAsidePreferencesFile;
        // Runs work once the panel's first frame is drawn; empty: at once.
        std::function<void(std::function<void()>)> afterFirstPanelFrame;
        // The runtime's: callbacks do nothing once it is gone.
        const LifetimeGuard& lifetime;
    };

    explicit LaunchTasksController(Parts parts);
    LaunchTasksController(const LaunchTasksController&) = delete;
    LaunchTasksController& operator=(const LaunchTasksController&) = delete;

    // Once, at attachment: the default shortcut of earlier versions becomes today's.
    void migrateLegacyDefaultHotkeyIfNeeded(AppState& appState);
    // Once, at attachment: the rest follows the panel's first frame.
    void finishAfterFirstPanelFrame();
    // Awaits the account's model list and, when it loaded, keeps the chosen ChatGPT model one
    // the account offers.
    void refreshChatGPTModels();
    // The banner of a start whose preferences file could not be read and was moved to `setAside`.
    static std::string preferencesResetMessage(const std::filesystem::path& setAside);

private:
    void finishLaunching();
    void showPreferencesResetBanner();
    static QCoro::Task<> runModelRefresh(LaunchTasksController* tasks, LifetimeGuard::Watcher watcher);

    Parts parts_;
};
