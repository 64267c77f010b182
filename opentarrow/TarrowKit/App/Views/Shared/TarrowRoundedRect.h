#pragma once

#include <QPainterPath>
#include <QRectF>

#include <algorithm>

// The chrome's rounded rectangle (the accessory card's too): `radius` at every corner, at most
// half the shorter side, so a radius of half the height draws a capsule.
inline QPainterPath tarrowRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    const double clamped = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, clamped, clamped);
    return path;
}
