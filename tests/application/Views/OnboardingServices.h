#pragma once

#include "AppWindowStores.h"
#include "ScriptedGenerator.h"
#include "ScriptedHistoryStore.h"
#include "Settings/SettingsPageFakes.h"

#include "Services/OrvaneRequestFactory.h"
#include "Services/LaunchAtLogin/LaunchAtLoginController.h"
#include "Services/OrvaneAppModel.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "fake/FakeApplicationActivation.h"

#include <memory>

// What the setup window needs besides the stores: the shell's state, a login item a test
// sets, and a result model whose trigger phase a test assigns.
struct OnboardingServices {
    // The shell reads its preferences from the stores' defaults.
    struct ShellPreferences {
        explicit ShellPreferences(UserDefaults& defaults) { TarrowPreferenceStorage::install(defaults); }
    };

    ShellPreferences shellPreferences;
    AppState appState;
    FakeLoginItemService loginItems;
    FakeApplicationActivation activation;
    LaunchAtLoginController launchAtLogin{loginItems, activation};
    ScriptedGenerator generator;
    ScriptedHistoryStore history;
    std::unique_ptr<OrvaneAppModel> model;

    OnboardingServices(AppWindowStores& stores, Clock& clock)
        : shellPreferences(stores.defaults),
          model(std::make_unique<OrvaneAppModel>(generator, history, OrvaneRequestFactory(stores.preferences), clock,
                                                 [] { return OrvaneInvocationMetadata{}; }, nullptr, nullptr, nullptr,
                                                 nullptr, [] { return Date{1'800'001'000}; }))
    {
    }

    OnboardingWindowController::Services controllerServices(AppWindowStores& stores, const DesktopCompositing& compositing,
                                                            const OrvaneViewContext& context)
    {
        return {.appState = appState,
                .preferences = stores.preferences,
                .aiConfiguration = stores.aiConfiguration,
                .launchAtLogin = launchAtLogin,
                .model = *model,
                .foregroundSurfaces = stores.foregroundSurfaces,
                .compositing = compositing,
                .context = context};
    }
};
