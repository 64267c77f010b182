#pragma once

#include "Plugins/Core/OrvanePluginSettingsModule.h"
#include "TarrowKit/App/Views/Controls/SettingsLinkRow.h"

class PluginLogo;
class QLabel;

// One plug-in in the Plugins page's list: its logo on a 32-point tile, its name over its
// summary, and at the trailing edge its state badge with, while automatic save is on, the
// automatic-save badge under it. Clicking it opens the plug-in's page through the settings
// navigator.
class PluginSettingsRow : public SettingsLinkRow {
public:
    static constexpr int tileEdge = 32;
    static constexpr double tileCornerRadius = 7;
    static constexpr double logoSize = 22;

    explicit PluginSettingsRow(const OrvanePluginSettingsModule& module, QWidget* parent = nullptr);

    // Shows the module's state and automatic save, read again by the page.
    void setModule(const OrvanePluginSettingsModule& module);
    OrvanePluginID id() const { return id_; }

    QLabel* summary() const { return summary_; }
    QLabel* stateBadge() const { return stateBadge_; }
    // Hidden while automatic save is off.
    QLabel* automaticSaveBadge() const { return automaticSaveBadge_; }

protected:
private:
    struct Parts;
    PluginSettingsRow(const OrvanePluginSettingsModule& module, const Parts& parts, QWidget* parent);

    void apply();

    OrvanePluginID id_;
    OrvanePluginState state_;
    bool automaticallySavesResults_;
    PluginLogo* logo_;
    QLabel* summary_;
    QLabel* stateBadge_;
    QLabel* automaticSaveBadge_;
};
