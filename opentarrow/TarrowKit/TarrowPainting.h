#pragma once

#include "TarrowKit/TarrowAppearance.h"

#include <QColor>
#include <QPalette>
#include <QPainterPath>
#include <QRectF>

// The few colour and shape rules every painted view shares.

// `color` with its opacity multiplied by `opacity`, which counts from 0 to 1.
QColor withOpacity(QColor color, double opacity);

// The colour `amount` of the way from `from` to `to` (0 to 1), each channel and the opacity alike.
QColor mixedColor(const QColor& from, const QColor& to, double amount);

// The palette the panel's chrome draws its standard widgets with in a colour scheme.
QPalette tarrowChromePalette(TarrowAppearance scheme);

enum class TarrowCornerStyle {
    // Quarter circles meeting the straight sides.
    circular,
    // Curves that leave the straight sides gradually (at 1.6 × the radius) and bend into a shorter
    // arc, so the corner has no visible kink; a radius near half the shorter side eases back to
    // circular, so a capsule stays a capsule.
    continuous,
};

// A rectangle with `radius` at every corner, at most half the shorter side, so a radius of half
// the height draws a capsule.
QPainterPath tarrowRoundedRect(const QRectF& rect, double radius,
                               TarrowCornerStyle style = TarrowCornerStyle::continuous);
