#pragma once

#include <QColor>
#include <QBrush>
#include <QLinearGradient>
#include <QRectF>

#include <array>

// The ambient colour painted behind the expanded content: the colour fading from the top of the
// area to its bottom over four evenly spaced stops. It never catches the pointer.
struct TarrowAmbientColorBackground {
    static constexpr std::array stopOpacities{0.34, 0.16, 0.06, 0.02};

    QColor color;

    // The colour at each stop, its alpha multiplied by the stop's opacity.
    QGradientStops gradientStops() const;
    // Top centre to bottom centre of the area.
    QLinearGradient gradient(const QRectF& area) const;

    bool operator==(const TarrowAmbientColorBackground&) const = default;
};
