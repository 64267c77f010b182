#include "TarrowKit/App/Views/TarrowTopBarModel.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowChromeLabels.h"

TarrowTopBarModel TarrowTopBarModel::make(const AppState& appState, const std::string& title, bool showsSettings,
                                          bool hasSwitcher, const TarrowChromeLabels& labels)
{
    TarrowTopBarModel model;
    model.title = title;
    const std::optional<std::string>& crumb = appState.moduleBreadcrumb();
    const bool hasCrumb = crumb.has_value() && !crumb->empty();
    if (appState.viewMode() == TarrowViewMode::settings) {
        model.leadingState = LeadingState::settings;
        model.breadcrumb = labels.settingsBreadcrumb;
    } else if (hasCrumb) {
        model.leadingState = LeadingState::crumb;
        model.breadcrumb = *crumb;
        model.breadcrumbIsFramed = true;
    } else {
        model.leadingState = hasSwitcher ? LeadingState::rootWithSwitcher : LeadingState::root;
    }
    const bool keepOpen = appState.appearancePreferences().keepTarrowOpen;
    model.padlockSymbol = keepOpen ? "lock.fill" : "lock.open";
    model.padlockIsActive = keepOpen;
    model.showsGear = showsSettings;
    model.gearIsActive = appState.viewMode() == TarrowViewMode::settings;
    return model;
}

std::vector<TarrowTopBarModel::SwitcherEntry> TarrowTopBarModel::switcherEntries(const TarrowModuleSwitcher& switcher)
{
    std::vector<SwitcherEntry> entries;
    for (const TarrowModuleDescriptor& module : switcher.modules) {
        if (module.id() == switcher.activeID) {
            entries.push_back({module.id(), module.displayName, "checkmark"});
        } else if (switcher.attentionIDs.contains(module.id())) {
            entries.push_back({module.id(), module.displayName + "  •", module.icon});
        } else {
            entries.push_back({module.id(), module.displayName, module.icon});
        }
    }
    return entries;
}
