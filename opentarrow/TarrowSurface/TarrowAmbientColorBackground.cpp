/*
 * Builds a vertical gradient from one colour by fading its alpha from stop to stop.
 */
#include "TarrowSurface/TarrowAmbientColorBackground.h"

QGradientStops TarrowAmbientColorBackground::gradientStops() const
{
    QGradientStops stops;
    // Index over last index spreads the stops from 0 to 1: four stops land at 0, 1/3, 2/3 and 1.
    const auto lastIndex = static_cast<double>(stopOpacities.size() - 1);
    for (std::size_t index = 0; index < stopOpacities.size(); ++index) {
        QColor stopColor = color;
        stopColor.setAlphaF(static_cast<float>(color.alphaF() * stopOpacities[index]));
        stops.append({static_cast<double>(index) / lastIndex, stopColor});
    }
    return stops;
}

QLinearGradient TarrowAmbientColorBackground::gradient(const QRectF& area) const
{
    QLinearGradient gradient(area.center().x(), area.top(), area.center().x(), area.bottom());
    gradient.setStops(gradientStops());
    return gradient;
}
