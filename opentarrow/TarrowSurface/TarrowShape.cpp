/*
 * Builds the chrome's outline from its form, its two radii and the rectangle given on each call,
 * keeping no state between calls. path() only picks the builder. The notch builder takes the radii
 * as they are, while the floating one limits them first.
 */
#include "TarrowSurface/TarrowShape.h"

#include <algorithm>

QPainterPath TarrowShape::path(const QRectF& rect) const
{
    switch (form) {
    case TarrowChromeForm::notch: return notchPath(rect);
    case TarrowChromeForm::floating: return floatingPath(rect);
    }
    return {};
}

QPainterPath TarrowShape::notchPath(const QRectF& rect) const
{
    // Not clamped: the walls run downwards only while t + b stays within the height. With t 15, b
    // 20 and a 300 by 100 rectangle at the origin, the left wall stands at x 15 from y 15 to 80.
    const double t = topCornerRadius;
    const double b = bottomCornerRadius;
    const double minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(minX, minY);
    path.quadTo(minX + t, minY, minX + t, minY + t);
    path.lineTo(minX + t, maxY - b);
    path.quadTo(minX + t, maxY, minX + t + b, maxY);
    path.lineTo(maxX - t - b, maxY);
    path.quadTo(maxX - t, maxY, maxX - t, maxY - b);
    path.lineTo(maxX - t, minY + t);
    path.quadTo(maxX - t, minY, maxX, minY);
    // Back along the top edge; left open, as filling and hit testing close it anyway.
    path.lineTo(minX, minY);
    return path;
}

QPainterPath TarrowShape::floatingPath(const QRectF& rect) const
{
    const double half = std::min(rect.width(), rect.height()) / 2;
    const auto clamped = [half](double radius) {
        // In a 200 by 30 rectangle half is 15, so a radius of 20 becomes 15; a negative one
        // becomes 0, a square corner.
        const double limited = std::min(half, radius);
        return limited > 0 ? limited : 0.0;
    };
    const double t = clamped(topCornerRadius);
    const double b = clamped(bottomCornerRadius);
    const double minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(minX + t, minY);
    path.lineTo(maxX - t, minY);
    path.quadTo(maxX, minY, maxX, minY + t);
    path.lineTo(maxX, maxY - b);
    path.quadTo(maxX, maxY, maxX - b, maxY);
    path.lineTo(minX + b, maxY);
    path.quadTo(minX, maxY, minX, maxY - b);
    path.lineTo(minX, minY + t);
    path.quadTo(minX, minY, minX + t, minY);
    path.closeSubpath();
    return path;
}
