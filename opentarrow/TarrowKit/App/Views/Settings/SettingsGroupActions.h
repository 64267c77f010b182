#pragma once

#include "TarrowKit/App/TarrowBuiltInSettingsConfiguration.h"

#include <functional>

class AppState;

// What the rows of the built-in settings groups do.
namespace SettingsGroupActions {

// Inverts the haptic feedback preference; turning it on confirms with one level-change pulse.
void toggleHapticFeedback(AppState& appState);
// Back to the home view, which then shows a sample error banner.
void previewStatusBanner(AppState& appState);
// A confirmed reset: the shell's own reset, then the host's when it has one.
void resetAllSettings(const std::function<void()>& shellReset, const TarrowBuiltInSettingsConfiguration& configuration);

} // namespace SettingsGroupActions
