/*
 * Creates the rows once, in the constructor, and afterwards only updates them. An announcement
 * from the registry schedules render_, whose callback runs refresh(), which matches rows to
 * modules by index.
 */
#include "Views/Settings/Pages/PluginsSettingsPage.h"

#include "Plugins/Core/PluginRegistry.h"
#include "Views/Settings/Components/PluginSettingsRow.h"
#include "Views/Settings/Components/SettingsSection.h"

PluginsSettingsPage::PluginsSettingsPage(PluginRegistry& registry, QWidget* parent)
    : SettingsPage(parent), registry_(registry), render_(this, [this] { refresh(); })
{
    auto* integrations = new SettingsSection(std::string("Integrations"));
    for (const auto& module : registry.settingsModules()) {
        auto* row = new PluginSettingsRow(module);
        rows_.push_back(row);
        integrations->addRow(row);
    }
    addSection(integrations);
    // The observer only schedules, so the registry is read after the announcement, not inside it.
    changes_ = registry.observeWillChange([this] { render_.schedule(); });
}

void PluginsSettingsPage::refresh()
{
    // The registry's plug-ins are fixed for its life: the rows stay, their states change.
    const auto modules = registry_.settingsModules();
    // Stops at the shorter list, so neither is indexed past its end.
    for (std::size_t index = 0; index < rows_.size() && index < modules.size(); ++index) {
        rows_[index]->setModule(modules[index]);
    }
}
