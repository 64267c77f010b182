/*
 * Renders an SVG into the largest centred square of the widget on each repaint, keeping the
 * artwork's own proportions inside it.
 */
#include "DesignSystem/OrvaneProductMark.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

OrvaneProductMark::OrvaneProductMark(double size, QWidget* parent)
    : QWidget(parent), size_(size), renderer_(QString::fromLatin1(resourcePath))
{
    OrvaneAccessibleView::installFactory();
    renderer_.setAspectRatioMode(Qt::KeepAspectRatio);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

QSize OrvaneProductMark::sizeHint() const
{
    const int edge = static_cast<int>(std::ceil(size_));
    return {edge, edge};
}

void OrvaneProductMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the square: 60 by 40 would give an edge of 40, starting at x = 10.
    const double edge = std::min(width(), height());
    renderer_.render(&painter, QRectF((width() - edge) / 2, (height() - edge) / 2, edge, edge));
}
