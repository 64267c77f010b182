#include "TarrowKit/TarrowPainting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// How far a continuous corner reaches along each side beyond its radius, as a fraction of it.
constexpr double cornerSmoothing = 0.6;

double degrees(double value)
{
    return value * std::numbers::pi / 180;
}

// One corner's curve in its own frame: x runs back from the corner along the side arriving at
// it, y forward along the side leaving it. The curve starts at (extent, 0), eases into an arc
// of the corner's circle and leaves it symmetrically, ending at (0, extent).
struct ContinuousCorner {
    double extent = 0;
    std::array<QPointF, 9> points{}; // three cubics after the start: two controls and an end each

    ContinuousCorner(double radius, double budget)
    {
        const double smoothing = std::clamp(budget / radius - 1, 0.0, cornerSmoothing);
        extent = std::min((1 + smoothing) * radius, budget);
        const double arcDegrees = 90 * (1 - smoothing);
        const double arcSection = std::sin(degrees(arcDegrees / 2)) * radius * std::numbers::sqrt2;
        const double alpha = (90 - arcDegrees) / 2;
        const double beta = 45 * smoothing;
        const double c = radius * std::tan(degrees(alpha / 2)) * std::cos(degrees(beta));
        const double d = c * std::tan(degrees(beta));
        const double b = (extent - arcSection - c - d) / 3;
        const double a = 2 * b;

        const QPointF arcStart(extent - a - b - c, d);
        const QPointF arcEnd(arcStart.y(), arcStart.x());
        // The arc as one cubic: controls along the tangents, 4/3 · tan(θ/4) of the radius long.
        const QPointF centre(radius, radius);
        const double handle = 4.0 / 3.0 * std::tan(degrees(arcDegrees) / 4) * radius;
        const auto tangentToward = [&](QPointF on, QPointF toward) {
            const QPointF spoke = (on - centre) / radius;
            QPointF tangent(-spoke.y(), spoke.x());
            if (QPointF::dotProduct(tangent, toward - on) < 0) {
                tangent = -tangent;
            }
            return tangent;
        };
        points = {
            QPointF(extent - a, 0),
            QPointF(extent - a - b, 0),
            arcStart,
            arcStart + tangentToward(arcStart, arcEnd) * handle,
            arcEnd + tangentToward(arcEnd, arcStart) * handle,
            arcEnd,
            QPointF(0, extent - a - b),
            QPointF(0, extent - a),
            QPointF(0, extent),
        };
    }
};

} // namespace

QPalette tarrowChromePalette(TarrowAppearance scheme)
{
    // Qt derives the text, base and shadow colours from the button colour, light or dark alike.
    return QPalette(scheme == TarrowAppearance::dark ? QColor(0x32, 0x32, 0x32) : QColor(0xEC, 0xEC, 0xEC));
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QColor mixedColor(const QColor& from, const QColor& to, double amount)
{
    const double t = std::clamp(amount, 0.0, 1.0);
    const auto mix = [t](double a, double b) { return static_cast<float>(a + (b - a) * t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

QPainterPath tarrowRoundedRect(const QRectF& rect, double radius, TarrowCornerStyle style)
{
    QPainterPath path;
    const double budget = std::min(rect.width(), rect.height()) / 2;
    const double clamped = std::clamp(radius, 0.0, std::max(budget, 0.0));
    if (style == TarrowCornerStyle::circular || clamped <= 0) {
        path.addRoundedRect(rect, clamped, clamped);
        return path;
    }
    const ContinuousCorner corner(clamped, budget);
    // Clockwise from the top-left corner's end: each corner with its point and the directions
    // of the side arriving at it and of the side leaving it.
    const struct {
        QPointF point;
        QPointF arriving;
        QPointF leaving;
    } corners[] = {
        {rect.topRight(), {1, 0}, {0, 1}},
        {rect.bottomRight(), {0, 1}, {-1, 0}},
        {rect.bottomLeft(), {-1, 0}, {0, -1}},
        {rect.topLeft(), {0, -1}, {1, 0}},
    };
    path.moveTo(rect.left() + corner.extent, rect.top());
    for (const auto& each : corners) {
        const auto place = [&](QPointF local) {
            return each.point - local.x() * each.arriving + local.y() * each.leaving;
        };
        path.lineTo(place(QPointF(corner.extent, 0)));
        for (std::size_t index = 0; index < corner.points.size(); index += 3) {
            path.cubicTo(place(corner.points[index]), place(corner.points[index + 1]), place(corner.points[index + 2]));
        }
    }
    path.closeSubpath();
    return path;
}
