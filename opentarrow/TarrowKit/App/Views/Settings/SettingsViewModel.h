#pragma once

#include "TarrowKit/TarrowScreen.h"

#include <optional>

// How tall the built-in settings surface may grow before it scrolls.
namespace SettingsViewModel {

// 36 % of the panel screen's visible height, at most 440; 340 without a screen or with an
// empty one.
double scrollMaxHeight(const std::optional<TarrowScreen>& screen);

} // namespace SettingsViewModel
