#pragma once

#include <QPainterPath>
#include <QRectF>

// The arch of the brand mark: one open cubic curve on a 24-unit grid centred in the rectangle,
// scaled by its shorter side.
struct TarrowMark {
    static QPainterPath path(const QRectF& rect);
};
