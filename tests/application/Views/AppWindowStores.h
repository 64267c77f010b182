#pragma once

#include "../../opentarrow/TarrowKit/System/FakeTarrowDisplayIdentities.h"
#include "../../opentarrow/TarrowSurface/FakeTarrowScreens.h"
#include "Settings/SettingsPageFakes.h"
#include "UnusedModelsClient.h"
#include "UnusedTokenClient.h"
#include "ViewContextFixture.h"

#include "Views/ForegroundSurfaceActivationController.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Plugins/Core/PluginRegistry.h"
#include "Ports/BrowserOpening.h"
#include "Services/LaunchAtLogin/LaunchAtLoginController.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "Views/Settings/SettingsWindowServices.h"
#include "fake/FakeActivationPolicy.h"
#include "fake/FakeApplicationActivation.h"
#include "fake/InMemoryKeychain.h"
#include "fake/InMemoryUserDefaults.h"
#include "fake/ManualClock.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The stores the settings and setup windows work on, in memory, and the shell's state over
// them (its preferences in `defaults`, which this installs as the shell's store). A sign-in
// started here listens on the loopback callback ports and opens a browser that only records
// the page; the other services are fakes: no plug-ins, no login item, an updater that only
// counts checks, no screens, and a view context on a manual clock.
struct AppWindowStores {
    struct RecordingBrowser final : BrowserOpening {
        std::vector<std::string> pages;
        bool open(const std::string& url) override
        {
            pages.push_back(url);
            return true;
        }
    };

    InMemoryUserDefaults defaults;
    AppPreferencesStore preferences{defaults};
    InMemoryKeychain keychain;
    UnusedTokenClient tokenClient;
    UnusedModelsClient modelsClient;
    RecordingBrowser browser;
    ManualClock clock;
    AIConfigurationStore aiConfiguration{keychain, tokenClient, modelsClient, browser, clock};
    FakeActivationPolicy activationPolicy;
    ForegroundSurfaceActivationController foregroundSurfaces{activationPolicy};
    FakeLoginItemService loginItem;
    FakeApplicationActivation activation;
    LaunchAtLoginController launchAtLogin{loginItem, activation};
    FakeUpdates updates;
    PluginRegistry plugins{PluginRegistry::Plugins{}, defaults, [](OrvanePluginID, OrvanePluginInvocationSource) {}};
    FakeTarrowScreens screens;
    FakeTarrowDisplayIdentities displayIdentities;
    ViewContextFixture view;
    std::unique_ptr<AppState> appState;

    AppWindowStores()
    {
        TarrowPreferenceStorage::install(defaults);
        appState = std::make_unique<AppState>();
    }

    // What a test gives the settings window in place of these stores' own.
    struct Replacements {
        AppPreferencesStore* preferences = nullptr;
        AIConfigurationStore* aiConfiguration = nullptr;
        UserDefaults* defaults = nullptr;
        ForegroundSurfaceActivationController* foregroundSurfaces = nullptr;
        AppState* appState = nullptr;
        PluginRegistry* plugins = nullptr;
        LaunchAtLoginController* launchAtLogin = nullptr;
        AppUpdateController* updates = nullptr;
        TarrowScreens* screens = nullptr;
        const TarrowDisplayIdentities* displayIdentities = nullptr;
        const OrvaneViewContext* viewContext = nullptr;
        std::string websiteURL;
        std::function<void()> onQuit;
    };

    // Everything the settings window works with, from these stores.
    SettingsWindowServices services() { return services(Replacements{}); }

    // The same but for what `with` replaces.
    SettingsWindowServices services(Replacements with)
    {
        return {.preferences = with.preferences ? *with.preferences : preferences,
                .aiConfiguration = with.aiConfiguration ? *with.aiConfiguration : aiConfiguration,
                .defaults = with.defaults ? *with.defaults : defaults,
                .systemAppearance = TarrowSystemAppearance::shared(),
                .foregroundSurfaces = with.foregroundSurfaces ? *with.foregroundSurfaces : foregroundSurfaces,
                .appState = with.appState ? *with.appState : *appState,
                .plugins = with.plugins ? *with.plugins : plugins,
                .launchAtLogin = with.launchAtLogin ? *with.launchAtLogin : launchAtLogin,
                .updates = with.updates ? *with.updates : updates.controller,
                .screens = with.screens ? *with.screens : screens,
                .displayIdentities = with.displayIdentities ? *with.displayIdentities : displayIdentities,
                .viewContext = with.viewContext ? *with.viewContext : view.context,
                .browser = browser,
                .websiteURL = std::move(with.websiteURL),
                .onQuit = std::move(with.onQuit)};
    }

    bool isConnecting() const
    {
        return std::holds_alternative<ChatGPTConnectionState::Connecting>(
            aiConfiguration.openAIChatGPTConnection().value);
    }
};
