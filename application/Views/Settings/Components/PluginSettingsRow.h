#pragma once

#include "Plugins/Core/OrvanePluginSettingsModule.h"

#include <QAbstractButton>

class PluginLogo;
class QLabel;

// One plug-in in the Plugins page's list: its logo on a 32-point tile, its name over its
// summary, and at the trailing edge its state badge with, while automatic save is on, the
// automatic-save badge under it. Clicking anywhere on it opens the plug-in's page through the
// settings navigator.
class PluginSettingsRow : public QAbstractButton {
public:
    static constexpr int tileEdge = 32;
    static constexpr double tileCornerRadius = 7;
    static constexpr double logoSize = 22;

    explicit PluginSettingsRow(const OrvanePluginSettingsModule& module, QWidget* parent = nullptr);

    // Shows the module's state and automatic save, read again by the page.
    void setModule(const OrvanePluginSettingsModule& module);
    OrvanePluginID id() const { return id_; }

    QLabel* title() const { return title_; }
    QLabel* summary() const { return summary_; }
    QLabel* stateBadge() const { return stateBadge_; }
    // Hidden while automatic save is off.
    QLabel* automaticSaveBadge() const { return automaticSaveBadge_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    void apply();
    void openPage();

    OrvanePluginID id_;
    OrvanePluginState state_;
    bool automaticallySavesResults_;
    PluginLogo* logo_;
    QLabel* title_;
    QLabel* summary_;
    QLabel* stateBadge_;
    QLabel* automaticSaveBadge_;
};
