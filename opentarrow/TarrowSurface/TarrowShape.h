#pragma once

#include "TarrowSurface/TarrowChromeForm.h"

#include <QPainterPath>
#include <QRectF>

// The chrome's outline. Notch form: the top edge spans the whole rectangle while the walls
// stand topCornerRadius inside it, joined to the top edge by flares topCornerRadius wide and
// high. Floating form: a rounded rectangle whose radii are clamped to half its smaller side.
// Every corner is a quadratic curve with the corner point as control point. The path fills
// and hit-tests with the non-zero winding rule.
struct TarrowShape {
    TarrowChromeForm form = TarrowChromeForm::notch;
    double topCornerRadius = 0;
    double bottomCornerRadius = 0;

    QPainterPath path(const QRectF& rect) const;

    bool operator==(const TarrowShape&) const = default;

private:
    QPainterPath notchPath(const QRectF& rect) const;
    QPainterPath floatingPath(const QRectF& rect) const;
};
