/*
 * Paints the mark centred in a fixed square slot, handing TarrowMarkView the size, stroke width
 * and colour it reads from the environment at each paint.
 */
#include "TarrowKit/App/Views/TarrowCompactTrailingView.h"

#include "TarrowKit/App/Views/TarrowMarkView.h"

#include <QPainter>

#include <cmath>

TarrowCompactTrailingView::TarrowCompactTrailingView(QWidget* parent) : TarrowEnvironmentView(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TarrowCompactTrailingView::sizeHint() const
{
    // Rounded up to whole pixels, so the slot is never smaller than the metric asks.
    const int side = static_cast<int>(std::ceil(environment().metrics.compactSlotSize));
    return {side, side};
}

void TarrowCompactTrailingView::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    QColor color = values.theme.primaryLabel;
    // Scales the theme colour's own alpha, so a translucent label colour stays translucent.
    color.setAlphaF(color.alphaF() * static_cast<float>(values.metrics.compactTrailingMarkOpacity));
    QPainter painter(this);
    TarrowMarkView::paint(painter, QRectF(rect()), values.metrics.compactTrailingMarkSize,
                          values.metrics.compactTrailingMarkStrokeWidth, color);
}
