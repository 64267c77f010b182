#pragma once

#include "TarrowKit/TarrowAppearance.h"

#include <QColor>
#include <QPalette>

// A colour with one value for light surfaces and one for dark ones. Which one draws is decided by
// where it is drawn, never fixed in advance.
struct TarrowSchemeColor {
    QColor light;
    QColor dark;

    QColor resolved(TarrowAppearance scheme) const { return scheme == TarrowAppearance::dark ? dark : light; }
    // Against the palette the colour is drawn with: dark when its window colour is dark.
    QColor resolved(const QPalette& palette) const
    {
        return palette.color(QPalette::Window).lightnessF() < 0.5 ? dark : light;
    }

    bool operator==(const TarrowSchemeColor&) const = default;
};
