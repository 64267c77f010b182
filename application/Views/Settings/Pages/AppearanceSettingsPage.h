#pragma once

#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/Settings/Components/SettingsPage.h"

#include <vector>

class AppPreferencesStore;
class AppState;
class QComboBox;
class SettingsAccentPicker;
class SettingsSliderRow;
class TarrowDisplayIdentities;
class TarrowDisplayMenu;
class TarrowFrameClock;
class TarrowScreens;

// The settings window's Appearance category: the windows' theme, the panel's layout, display
// and accent, and the results' text size. The layout and accent replace one field of the
// shell's appearance and keep the others; the display menu lists the connected displays, read
// again whenever the screens change. Every control writes at once, only on the person's action.
class AppearanceSettingsPage : public SettingsPage {
public:
    // Without screens the display menu offers only the built-in and primary displays.
    AppearanceSettingsPage(AppState& appState, AppPreferencesStore& preferences, TarrowScreens* screens,
                           const TarrowDisplayIdentities* displayIdentities, TarrowFrameClock* frameClock = nullptr,
                           QWidget* parent = nullptr);

    QComboBox* themeMenu() const { return theme_; }
    QComboBox* layoutMenu() const { return layout_; }
    QComboBox* displayMenu() const;
    SettingsAccentPicker* accentPicker() const { return accent_; }
    SettingsSliderRow* textSize() const { return textSize_; }

private:
    void render();

    AppState& appState_;
    AppPreferencesStore& preferences_;
    QComboBox* theme_;
    QComboBox* layout_;
    TarrowDisplayMenu* display_;
    SettingsAccentPicker* accent_;
    SettingsSliderRow* textSize_;
    RenderOncePerTurn renderer_;
    std::vector<Subscription> subscriptions_;
};
