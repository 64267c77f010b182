#pragma once

#include <functional>

class AIConfigurationStore;
class AppPreferencesStore;
class AppState;
class AppUpdateController;
class ForegroundSurfaceActivationController;
class LaunchAtLoginController;
class PluginRegistry;
class TarrowDisplayIdentities;
class TarrowScreens;
class TarrowSystemAppearance;
class UserDefaults;
struct OrvaneViewContext;

// What the settings window and its pages work with: the stores they show and change, the
// shell's state, and the runtime's callbacks. Everything outlives the window. A page whose
// store is missing (tests that need only some pages) shows nothing.
struct SettingsWindowServices {
    AppPreferencesStore& preferences;
    AIConfigurationStore& aiConfiguration;
    // Where the window keeps its frame.
    UserDefaults& defaults;
    TarrowSystemAppearance& systemAppearance;
    ForegroundSurfaceActivationController& foregroundSurfaces;
    AppState* appState = nullptr;
    PluginRegistry* plugins = nullptr;
    LaunchAtLoginController* launchAtLogin = nullptr;
    AppUpdateController* updates = nullptr;
    TarrowScreens* screens = nullptr;
    const TarrowDisplayIdentities* displayIdentities = nullptr;
    // Kept for the spinners of a waiting sign-in and the pickers' scrolling.
    const OrvaneViewContext* viewContext = nullptr;
    std::function<void()> onQuit;
    std::function<void(bool)> onSetKeepTarrowOpen;
    std::function<void()> onShowOnboarding;
    std::function<void()> onReset;
};
