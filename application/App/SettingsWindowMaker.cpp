/*
 * Builds the settings window by filling one bundle of services from two sources: the stores,
 * plug-ins and state come from the runtime passed in, while the screens, browser, address and quit
 * action are the maker's own fields. Each call creates a separate window, owned by the caller.
 */
#include "App/SettingsWindowMaker.h"

#include "App/AppRuntime.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "Views/Settings/OrvaneSettingsWindowController.h"

std::unique_ptr<SettingsWindowPresenting> SettingsWindowMaker::operator()(AppRuntime& runtime, AppState& appState) const
{
    // The three callbacks refer to the runtime itself, not to the local parameter, so they stay
    // valid after this returns for as long as the runtime lives.
    return std::make_unique<OrvaneSettingsWindowController>(SettingsWindowServices{
        .preferences = runtime.preferences(),
        .aiConfiguration = runtime.aiConfiguration(),
        .defaults = defaults,
        .systemAppearance = TarrowSystemAppearance::shared(),
        .foregroundSurfaces = runtime.foregroundSurfaces(),
        .appState = appState,
        .plugins = runtime.plugins(),
        .launchAtLogin = runtime.launchAtLogin(),
        .updates = runtime.updates(),
        .screens = screens,
        .displayIdentities = displayIdentities,
        .viewContext = runtime.viewContext(),
        .browser = browser,
        .websiteURL = websiteURL,
        .onQuit = onQuit,
        .onSetKeepTarrowOpen = [&runtime](bool keepOpen) { runtime.setKeepTarrowOpen(keepOpen); },
        .onShowOnboarding = [&runtime] { runtime.showOnboardingFromSettings(); },
        .onReset = [&runtime] { runtime.resetAllSettings(); },
        .sendsUsageData = sendsUsageData,
    });
}
