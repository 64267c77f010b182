/*
 * Draws the arch-and-dot mark through one static painter that both the widget's paint event and
 * the icon maker call, so the two cannot drift apart in shape. The widget passes its stored size,
 * stroke width and colour with its own rectangle as bounds. The icon maker paints into a
 * transparent image instead and derives the stroke width from the size.
 */
#include "TarrowKit/App/Views/TarrowMarkView.h"

#include "TarrowKit/App/Views/Shared/TarrowMark.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

TarrowMarkView::TarrowMarkView(double size, double strokeWidth, QColor color, QWidget* parent)
    : QWidget(parent), size_(size), strokeWidth_(strokeWidth), color_(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TarrowMarkView::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void TarrowMarkView::paint(QPainter& painter, const QRectF& bounds, double size, double strokeWidth,
                           const QColor& color)
{
    const QRectF square(bounds.center().x() - size / 2, bounds.center().y() - size / 2, size, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(TarrowMark::path(square));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The dot scales with the square: at size 24 its radius is 2 and its centre lies 12 across and
    // 16 down.
    const double radius = size / 12;
    painter.drawEllipse(QPointF(square.left() + size / 2, square.top() + 2 * size / 3), radius, radius);
    painter.restore();
}

double TarrowMarkView::templateStrokeWidth(double size)
{
    // At size 24 this gives 1.75; below a size of about 13.7 the floor of 1 takes over.
    return std::max(size * 0.07291666666666667, 1.0);
}

std::optional<QIcon> TarrowMarkView::makeTemplateImage(double size, const QColor& color)
{
    constexpr double scale = 2.0;
    const int side = static_cast<int>(std::ceil(size * scale));
    if (!(size > 0) || side <= 0) {
        return std::nullopt;
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return std::nullopt;
    }
    // Set before the painter opens, so that painting is in points: size 18 makes a 36-pixel side
    // but bounds of 18 by 18.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, side / scale, side / scale), size, templateStrokeWidth(size), color);
    painter.end();
    QIcon icon(QPixmap::fromImage(image));
    icon.setIsMask(true);
    return icon;
}

void TarrowMarkView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), size_, strokeWidth_, color_);
}
