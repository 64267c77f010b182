/*
 * Limits the settings surface to a share of the screen, with a fixed height as fallback.
 */
#include "TarrowKit/App/Views/Settings/SettingsViewModel.h"

#include <algorithm>

namespace SettingsViewModel {

double scrollMaxHeight(const std::optional<TarrowScreen>& screen)
{
    constexpr double fallback = 340;
    if (!screen) {
        return fallback;
    }
    const double visibleHeight = screen->visibleFrame.height();
    if (visibleHeight <= 0) {
        return fallback;
    }
    // A visible height of 1000 gives 360; 1300 would give 468 and is held to 440.
    return std::min(visibleHeight * 0.36, 440.0);
}

} // namespace SettingsViewModel
