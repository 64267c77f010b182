#pragma once

#include "AppWindowStores.h"
#include "ScriptedGenerator.h"
#include "ScriptedHistoryStore.h"

#include "Services/OrvaneRequestFactory.h"
#include "Services/OrvaneAppModel.h"
#include "Views/Onboarding/OnboardingWindowController.h"

#include <memory>

// What the setup window needs besides the stores (which hold the shell's state and the login
// item a test sets): a result model whose trigger phase a test assigns.
struct OnboardingServices {
    ScriptedGenerator generator;
    ScriptedHistoryStore history;
    std::unique_ptr<OrvaneAppModel> model;

    OnboardingServices(AppWindowStores& stores, Clock& clock)
        : model(std::make_unique<OrvaneAppModel>(
            generator, history, OrvaneRequestFactory(stores.preferences), clock,
            [] { return OrvaneInvocationMetadata{}; }, nullptr, nullptr, nullptr, nullptr,
            [] { return Date{1'800'001'000}; }))
    {
    }

    OnboardingWindowController::Services
    controllerServices(AppWindowStores& stores, const DesktopCompositing& compositing, const OrvaneViewContext& context)
    {
        return {.appState = *stores.appState,
                .preferences = stores.preferences,
                .aiConfiguration = stores.aiConfiguration,
                .launchAtLogin = stores.launchAtLogin,
                .model = *model,
                .foregroundSurfaces = stores.foregroundSurfaces,
                .compositing = compositing,
                .context = context};
    }
};
