#include "TarrowKit/App/Views/Shared/TarrowMark.h"

#include <algorithm>

QPainterPath TarrowMark::path(const QRectF& rect)
{
    const double unit = std::min(rect.width(), rect.height()) / 24.0;
    const QPointF origin(rect.center().x() - 12 * unit, rect.center().y() - 12 * unit);
    const auto at = [&](double x, double y) { return origin + QPointF(x * unit, y * unit); };
    QPainterPath path(at(5, 10.5));
    path.cubicTo(at(8.1, 4.5), at(15.9, 4.5), at(19, 10.5));
    return path;
}
