#pragma once

#include "TarrowKit/TarrowScreen.h"

#include <QRectF>

// What the chrome takes from a screen: the height of the top bar and the frame the compact
// chrome is drawn around.
struct TarrowScreenMetrics {
    // A top bar that takes no room (none at all, or one that hides itself) gives the chrome
    // this height instead of an invisible strip of zero.
    static constexpr double fallbackMenubarHeight = 24;
    // The width of the strip at the top of a screen without a camera housing.
    static constexpr double stripWidth = 300;

    // The distance from the screen's top edge to the top of its visible frame, or the
    // fallback when that is zero or less.
    static double menubarHeight(const TarrowScreen& screen);
    // The camera housing's frame, or a strip of the top bar centred at the top of a screen
    // without one; global coordinates.
    static QRectF notchFrameWithMenubarAsBackup(const TarrowScreen& screen);
};
