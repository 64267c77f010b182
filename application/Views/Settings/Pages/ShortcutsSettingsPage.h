#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/System/TarrowKeyDownMonitoring.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/Settings/Components/SettingsPage.h"

class AppPreferencesStore;
class AppState;
class SettingsHotkeyRecorder;
class SettingsSliderRow;

// The settings window's Shortcuts category: the recorder of the shortcut that shows the panel,
// and how far apart two copies may be and still make a double copy (200 to 1000 ms in steps
// of 50). Opening the page writes nothing: a stored 0.33 s stays 0.33 s until the slider moves.
class ShortcutsSettingsPage : public SettingsPage {
public:
    ShortcutsSettingsPage(AppState& appState, AppPreferencesStore& preferences, QWidget* parent = nullptr,
                          TarrowKeyDownMonitoring& monitoring = TarrowKeyDownMonitoring::installed());

    // The interval in milliseconds, halves away from zero: "350 ms".
    static std::string intervalText(double seconds);

    SettingsHotkeyRecorder* hotkeyRecorder() const { return recorder_; }
    SettingsSliderRow* interval() const { return interval_; }

private:
    SettingsHotkeyRecorder* recorder_;
    SettingsSliderRow* interval_;
    RenderOncePerTurn renderer_;
    Subscription intervalSubscription_;
};
