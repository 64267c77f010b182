#pragma once

#include "Plugins/Core/OrvanePluginDescriptor.h"
#include "Plugins/Core/OrvanePluginState.h"
#include "Views/Settings/Components/SettingsSection.h"

class PluginLogo;
class QLabel;

// The header of a plug-in's settings page: its logo on a rounded tile, its name over its
// summary, and at the trailing edge its state badge with, while automatic save is on, the
// automatic-save badge under it. Badges are coloured plain text; the state's detail or
// message is not shown.
class PluginSettingsOverview : public SettingsSection {
public:
    PluginSettingsOverview(OrvanePluginDescriptor descriptor, OrvanePluginState state, bool automaticallySavesResults,
                           QWidget* parent = nullptr);

    void setState(OrvanePluginState state, bool automaticallySavesResults);

    PluginLogo* logo() const { return logo_; }
    QLabel* title() const { return title_; }
    QLabel* summary() const { return summary_; }
    QLabel* stateBadge() const { return stateBadge_; }
    QLabel* automaticSaveBadge() const { return automaticSaveBadge_; }

private:
    void apply();

    OrvanePluginState state_;
    bool automaticallySavesResults_;
    PluginLogo* logo_;
    QLabel* title_;
    QLabel* summary_;
    QLabel* stateBadge_;
    QLabel* automaticSaveBadge_;
};
