/*
 * Carries out the actions behind the settings rows by writing to the app state or calling the
 * reset callbacks.
 */
#include "TarrowKit/App/Views/Settings/SettingsGroupActions.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowSurface/TarrowHaptics.h"

namespace SettingsGroupActions {

void toggleHapticFeedback(AppState& appState)
{
    TarrowAppearancePreferences preferences = appState.appearancePreferences();
    preferences.hapticFeedbackEnabled = !preferences.hapticFeedbackEnabled;
    appState.replaceAppearancePreferences(preferences);
    // The local copy already holds the flipped value, so only switching on gives the pulse.
    if (preferences.hapticFeedbackEnabled) {
        TarrowHaptics::confirm(true);
    }
}

void previewStatusBanner(AppState& appState)
{
    appState.viewMode = TarrowViewMode::home;
    appState.status = TarrowStatus{"Something went wrong — try again.", TarrowStatusSeverity::error};
}

void resetAllSettings(const std::function<void()>& shellReset, const TarrowBuiltInSettingsConfiguration& configuration)
{
    // Either callback may be empty, and calling an empty std::function throws
    // std::bad_function_call.
    if (shellReset) {
        shellReset();
    }
    if (configuration.onResetAllSettings) {
        configuration.onResetAllSettings();
    }
}

} // namespace SettingsGroupActions
