#pragma once

#include <QPointF>
#include <QRectF>
#include <QTransform>

// Scales content by `xScale` and `yScale` about `anchor`, a unit point of the content's rect
// ((0, 0) its top-left corner, (1, 1) its bottom-right). A drawing effect: layout keeps the
// unscaled size.
struct TarrowScaleModifier {
    double xScale = 1;
    double yScale = 1;
    QPointF anchor{0.5, 0.5};

    bool isIdentity() const { return xScale == 1 && yScale == 1; }

    // Maps the content laid out in `rect` to where it is drawn.
    QTransform transform(const QRectF& rect) const
    {
        const QPointF fixed(rect.left() + anchor.x() * rect.width(), rect.top() + anchor.y() * rect.height());
        return QTransform::fromTranslate(-fixed.x(), -fixed.y()) * QTransform::fromScale(xScale, yScale)
               * QTransform::fromTranslate(fixed.x(), fixed.y());
    }

    bool operator==(const TarrowScaleModifier&) const = default;
};
