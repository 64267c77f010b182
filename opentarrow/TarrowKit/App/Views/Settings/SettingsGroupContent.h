#pragma once

#include "Support/Published.h"
#include "Support/Subscription.h"
#include "TarrowKit/App/TarrowBuiltInSettingsConfiguration.h"
#include "TarrowKit/App/TarrowSettingsGroup.h"
#include "TarrowKit/App/TarrowSettingsSection.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <vector>

class AppState;
class Clock;
class QVBoxLayout;
class TarrowDisplayIdentities;
class TarrowScreens;

// The rows of one group of the built-in settings, in the group's order: the shell's own control
// for each built-in item that is not hidden, and the content of the first host section with the
// id of a host-section item (built with the rows; the body owns it). The reset row asks first,
// in a box over the panel, and the panel stays expanded while the box is up and 0.4 s after.
// Main thread only; the state, screens, identities and clock outlive the rows.
class SettingsGroupContent final : public TarrowEnvironmentView {
public:
    struct Inputs {
        std::vector<TarrowSettingsSection> hostSections;
        TarrowBuiltInSettingsConfiguration configuration;
        std::function<void()> onToggleKeepOpen;
        std::function<void()> onResetAllSettings;
        // The display row needs both; without them it is left out.
        TarrowScreens* screens = nullptr;
        const TarrowDisplayIdentities* displayIdentities = nullptr;
        // Times the panel's holds (reset box, display list); without it nothing holds the panel.
        Clock* clock = nullptr;
    };

    SettingsGroupContent(AppState& appState, TarrowSettingsGroup group, Inputs inputs, QWidget* parent = nullptr);
    ~SettingsGroupContent() override;

    const TarrowSettingsGroup& group() const { return group_; }
    // The rows in order, one widget per shown item (the shortcut's failure row counts with it).
    const std::vector<QWidget*>& rows() const { return rows_; }
    Published<bool>& showsResetConfirmation() { return showsResetConfirmation_; }
    QMessageBox* resetConfirmation() const { return confirmation_; }
    // The reset row's action: asks whether to reset.
    void confirmReset();

private:
    QWidget* builtInRow(TarrowBuiltInSettingsItem item);
    QWidget* toggleRow(TarrowBuiltInSettingsItem item);
    void scheduleToggleRefresh();
    void refreshToggleRows();

    AppState& appState_;
    TarrowSettingsGroup group_;
    Inputs inputs_;
    QVBoxLayout* column_;
    std::vector<QWidget*> rows_;
    // The keep-open and haptic rows with the preference each shows.
    struct ToggleRow {
        TarrowBuiltInSettingsItem item;
        QWidget* view;
        bool shownOn;
    };
    std::vector<ToggleRow> toggles_;
    Published<bool> showsResetConfirmation_{false};
    QPointer<QMessageBox> confirmation_;
    std::vector<Subscription> subscriptions_;
    bool togglePending_ = false;
};
