#pragma once

#include "TarrowSurface/TarrowChromeForm.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the compact pill lies in the panel (points, origin top-left, y down), computed from
// the notch, the menu bar and the measured widths of the two compact slots, and whether a
// point lies on it.
struct TarrowCompactGeometry {
    // The compact notch chrome's radii and its padding each side of the notch.
    static constexpr double notchTopRadius = 6;
    static constexpr double notchBottomRadius = 14;
    static constexpr double notchSidePadding = 6;
    // The floating pill: the gap between its slots, its smallest radius, its distance below
    // the top bar.
    static constexpr double floatingSlotGap = 8;
    static constexpr double floatingMinimumRadius = 8;
    static constexpr double floatingMenubarGap = 8;

    // The floating pill's radius for a notch of this height.
    static double floatingRadius(double notchHeight);

    TarrowChromeForm form = TarrowChromeForm::notch;
    QSizeF notchSize;
    double menubarHeight = 0;
    // Measured widths of the leading and trailing slots, margins included; 0 for a disabled slot.
    double leadingWidth = 0;
    double trailingWidth = 0;

    // The pill's frame in a panel of the given size; none when the geometry or the size is unusable.
    std::optional<QRectF> frame(QSizeF containerSize) const;
    // Whether the point lies on the pill's outline (not merely in its frame).
    bool contains(QPointF point, QSizeF containerSize) const;

    bool operator==(const TarrowCompactGeometry&) const = default;

private:
    bool isValid() const;
};
