#pragma once

#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/Settings/Components/SettingsPage.h"

#include <vector>

class PluginRegistry;
class PluginSettingsRow;

// The settings window's Plugins category: one row per plug-in, in the registry's order, with
// its state at a glance; each row opens the plug-in's own page. A change any plug-in
// announces shows on the next turn.
class PluginsSettingsPage : public SettingsPage {
public:
    explicit PluginsSettingsPage(PluginRegistry& registry, QWidget* parent = nullptr);

    const std::vector<PluginSettingsRow*>& rows() const { return rows_; }

    // Reads the registry again.
    void refresh();

private:
    PluginRegistry& registry_;
    std::vector<PluginSettingsRow*> rows_;
    RenderOncePerTurn render_;
    Subscription changes_;
};
