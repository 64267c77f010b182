#pragma once

#include "UnusedModelsClient.h"
#include "UnusedTokenClient.h"

#include "App/ForegroundSurfaceActivationController.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Services/BrowserOpening.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "Views/Settings/SettingsWindowServices.h"
#include "fake/FakeActivationPolicy.h"
#include "fake/InMemoryKeychain.h"
#include "fake/InMemoryUserDefaults.h"
#include "fake/ManualClock.h"

#include <functional>
#include <string>
#include <vector>

// The stores the settings and setup windows work on, in memory. A sign-in started here
// listens on the loopback callback ports and opens a browser that only records the page.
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

    // What the settings window needs of these stores; the pages of other stores show nothing.
    SettingsWindowServices services(std::function<void()> onQuit = {})
    {
        return {.preferences = preferences,
                .aiConfiguration = aiConfiguration,
                .defaults = defaults,
                .systemAppearance = TarrowSystemAppearance::shared(),
                .foregroundSurfaces = foregroundSurfaces,
                .onQuit = std::move(onQuit)};
    }

    bool isConnecting() const
    {
        return std::holds_alternative<ChatGPTConnectionState::Connecting>(aiConfiguration.openAIChatGPTConnection().value);
    }
};
