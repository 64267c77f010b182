/*
 * Lays out the compact pill for either chrome form and tests points against it. A hit test first
 * asks for the frame, which also validates the measurements, then drops points outside that
 * rectangle, and only then builds the rounded outline. Unusable numbers therefore end as no frame
 * and no hit.
 */
#include "TarrowSurface/TarrowCompactGeometry.h"

#include "TarrowSurface/TarrowShape.h"

#include <algorithm>
#include <cmath>

namespace {

// Minimum edges inside, maximum edges outside.
bool rectangleContains(const QRectF& rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

} // namespace

double TarrowCompactGeometry::floatingRadius(double notchHeight)
{
    // A height of 32 gives 16, half the height; below a height of 16 the minimum wins and the
    // radius exceeds half the height.
    return std::max(notchHeight / 2, floatingMinimumRadius);
}

bool TarrowCompactGeometry::isValid() const
{
    const double numbers[] = {notchSize.width(), notchSize.height(), menubarHeight, leadingWidth, trailingWidth};
    // Finiteness needs its own test because infinity would pass the sign checks.
    return std::ranges::all_of(numbers, [](double number) { return std::isfinite(number); }) && notchSize.width() > 0
           && notchSize.height() > 0 && menubarHeight >= 0 && leadingWidth >= 0 && trailingWidth >= 0;
}

std::optional<QRectF> TarrowCompactGeometry::frame(QSizeF containerSize) const
{
    const double containerWidth = containerSize.width();
    const double containerHeight = containerSize.height();
    if (!isValid() || !std::isfinite(containerWidth) || !std::isfinite(containerHeight) || containerWidth <= 0
        || containerHeight <= 0) {
        return std::nullopt;
    }
    switch (form) {
    case TarrowChromeForm::notch: {
        // The notch with its side padding stays centred; the leading slot reaches left, the trailing right.
        const double width = 2 * notchSidePadding + notchSize.width() + leadingWidth + trailingWidth;
        // The second term undoes the shift that unequal slots cause. In a container of 1000 with a
        // notch of 200, leading 40 and trailing 20, the width is 272 and x is 364 - 10 = 354; the
        // notch then starts at 354 + 40 + 6 = 400 and stays centred on 500.
        const double x = (containerWidth - width) / 2 + (trailingWidth - leadingWidth) / 2;
        return QRectF(x, 0, width, notchSize.height());
    }
    case TarrowChromeForm::floating: {
        const double radius = floatingRadius(notchSize.height());
        const double width = 2 * radius + floatingSlotGap + leadingWidth + trailingWidth;
        // Here the pill is centred as a whole, so unequal slots move the gap between them off
        // centre.
        const double x = (containerWidth - width) / 2;
        return QRectF(x, menubarHeight + floatingMenubarGap, width, notchSize.height());
    }
    }
    return std::nullopt;
}

bool TarrowCompactGeometry::contains(QPointF point, QSizeF containerSize) const
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
        return false;
    }
    const auto pill = frame(containerSize);
    if (!pill || !rectangleContains(*pill, point)) {
        return false;
    }
    // The outline is built from a rectangle at the origin, so the point is moved into the same
    // coordinates.
    const QPointF local = point - pill->topLeft();
    const QRectF bounds(0, 0, pill->width(), pill->height());
    const TarrowShape shape = form == TarrowChromeForm::notch ? TarrowShape{form, notchTopRadius, notchBottomRadius}
                                                              : TarrowShape{form, floatingRadius(notchSize.height()),
                                                                            floatingRadius(notchSize.height())};
    return shape.path(bounds).contains(local);
}
