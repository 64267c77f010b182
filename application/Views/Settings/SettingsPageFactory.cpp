#include "Views/Settings/SettingsPageFactory.h"

#include "Plugins/Core/PluginRegistry.h"
#include "Views/Settings/Components/SettingsUnavailableView.h"
#include "Views/Settings/Pages/AIProviderSettingsPage.h"
#include "Views/Settings/Pages/AISettingsPage.h"
#include "Views/Settings/Pages/AboutSettingsPage.h"
#include "Views/Settings/Pages/ActionsSettingsPage.h"
#include "Views/Settings/Pages/AppearanceSettingsPage.h"
#include "Views/Settings/Pages/GeneralSettingsPage.h"
#include "Views/Settings/Pages/PluginsSettingsPage.h"
#include "Views/Settings/Pages/ShortcutsSettingsPage.h"

SettingsPageFactory::SettingsPageFactory(SettingsWindowServices services)
    : services_(std::move(services)), viewContext_(services_.viewContext)
{
}

QWidget* SettingsPageFactory::categoryPage(SettingsCategory category) const
{
    AppPreferencesStore& preferences = services_.preferences;
    switch (category) {
    case SettingsCategory::general:
        return new GeneralSettingsPage(services_.appState, preferences, services_.launchAtLogin,
                                       services_.sendsUsageData,
                                       {.onSetKeepTarrowOpen = services_.onSetKeepTarrowOpen,
                                        .onShowOnboarding = services_.onShowOnboarding,
                                        .onReset = services_.onReset});
    case SettingsCategory::actions: return new ActionsSettingsPage(preferences);
    case SettingsCategory::ai: return new AISettingsPage(preferences, services_.aiConfiguration, &viewContext_);
    case SettingsCategory::appearance:
        return new AppearanceSettingsPage(services_.appState, preferences, &services_.screens,
                                          &services_.displayIdentities, &viewContext_.frameClock);
    case SettingsCategory::shortcuts: return new ShortcutsSettingsPage(services_.appState, preferences);
    case SettingsCategory::plugins: return new PluginsSettingsPage(services_.plugins);
    case SettingsCategory::about:
        return new AboutSettingsPage(services_.updates, services_.websiteURL, &services_.browser);
    }
    return nullptr;
}

QWidget* SettingsPageFactory::detailPage(const SettingsRoute& route) const
{
    if (const auto* connection = std::get_if<SettingsRoute::AIConnection>(&route.value)) {
        return new AIProviderSettingsPage(connection->option, services_.preferences, services_.aiConfiguration,
                                          &viewContext_);
    }
    const OrvanePluginID id = std::get<SettingsRoute::Plugin>(route.value).id;
    for (const auto& module : services_.plugins.settingsModules()) {
        if (module.id == id && module.settingsView) {
            return module.settingsView().release();
        }
    }
    return new SettingsUnavailableView("Plugin unavailable", "puzzlepiece.extension",
                                       "Return to Plugins and choose another module.");
}

std::string SettingsPageFactory::detailTitle(const SettingsRoute& route) const
{
    if (const auto* connection = std::get_if<SettingsRoute::AIConnection>(&route.value)) {
        return std::string(displayName(connection->option));
    }
    const OrvanePluginID id = std::get<SettingsRoute::Plugin>(route.value).id;
    for (const auto& module : services_.plugins.settingsModules()) {
        if (module.id == id) {
            return module.descriptor.displayName;
        }
    }
    return "Plugin";
}

SettingsPageMakers SettingsPageFactory::makers() const
{
    return {
        .categoryPage = [this](SettingsCategory category) { return categoryPage(category); },
        .detailPage = [this](const SettingsRoute& route) { return detailPage(route); },
        .detailTitle = [this](const SettingsRoute& route) { return detailTitle(route); },
    };
}
