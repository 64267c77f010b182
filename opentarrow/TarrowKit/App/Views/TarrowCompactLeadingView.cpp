/*
 * Paints a fixed "house" symbol centred in a square slot, reading its size, weight and colour from
 * the environment at each paint.
 */
#include "TarrowKit/App/Views/TarrowCompactLeadingView.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QPainter>

#include <cmath>

TarrowCompactLeadingView::TarrowCompactLeadingView(QWidget* parent) : TarrowEnvironmentView(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TarrowCompactLeadingView::sizeHint() const
{
    // Rounded up so that a fractional slot size is never cut: 23.5 gives 24.
    const int side = static_cast<int>(std::ceil(environment().metrics.compactSlotSize));
    return {side, side};
}

void TarrowCompactLeadingView::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    const TarrowFontSpec& font = values.typography.compactLeadingGlyph;
    // A symbol is about as tall as the capitals of its font, a little wider.
    const double glyphSize = font.pixelSize * 1.2;
    QColor color = values.theme.primaryLabel;
    color.setAlphaF(color.alphaF() * static_cast<float>(values.metrics.compactLeadingGlyphOpacity));
    QPainter painter(this);
    // Taken from a QRectF because QRect's centre is in whole pixels and would shift the symbol.
    const QPointF centre = QRectF(rect()).center();
    // A font spec without a weight draws at the normal one.
    TarrowSymbolImage::paint(painter, "house",
                             QRectF(centre.x() - glyphSize / 2, centre.y() - glyphSize / 2, glyphSize, glyphSize),
                             color, TarrowSymbolImage::weightFor(font.weight.value_or(QFont::Normal)));
}
