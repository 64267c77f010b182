#pragma once

#include "../../opentarrow/TarrowKit/System/FakeTarrowDisplayIdentities.h"
#include "../../opentarrow/TarrowSurface/FakeTarrowScreens.h"
#include "Settings/SettingsPageFakes.h"
#include "UnusedModelsClient.h"
#include "UnusedTokenClient.h"
#include "ViewContextFixture.h"

#include "App/ForegroundSurfaceActivationController.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Plugins/Core/PluginRegistry.h"
#include "Services/BrowserOpening.h"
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

    // Everything the settings window works with, from these stores.
    SettingsWindowServices services(std::function<void()> onQuit = {})
    {
        return {.preferences = preferences,
                .aiConfiguration = aiConfiguration,
                .defaults = defaults,
                .systemAppearance = TarrowSystemAppearance::shared(),
                .foregroundSurfaces = foregroundSurfaces,
                .appState = *appState,
                .plugins = plugins,
                .launchAtLogin = launchAtLogin,
                .updates = updates.controller,
                .screens = screens,
                .displayIdentities = displayIdentities,
                .viewContext = view.context,
                .browser = browser,
                .onQuit = std::move(onQuit)};
    }

    bool isConnecting() const
    {
        return std::holds_alternative<ChatGPTConnectionState::Connecting>(aiConfiguration.openAIChatGPTConnection().value);
    }
};
