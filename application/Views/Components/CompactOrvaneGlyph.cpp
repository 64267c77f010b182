/*
 * Paints an icon as a one-colour shape in two passes: it is rendered and tinted in an off-screen
 * image, which is then drawn centred in the view. An environment change merely asks for a repaint,
 * as the tint is read from the theme during painting.
 */
#include "Views/Components/CompactOrvaneGlyph.h"

#include "TarrowKit/App/TarrowEnvironmentObserver.h"

#include <QPainter>

#include <cmath>

CompactOrvaneGlyph::CompactOrvaneGlyph(QIcon glyph, QWidget* parent)
    : TarrowEnvironmentView(parent), glyph_(std::move(glyph))
{
    setFixedSize(16, 16);
    setAccessibleName(QStringLiteral("Orvane"));
    new TarrowEnvironmentObserver(this, [this](const TarrowEnvironmentValues&) { update(); });
}

void CompactOrvaneGlyph::paintEvent(QPaintEvent*)
{
    if (glyph_.isNull()) {
        return;
    }
    // Fit the glyph's own proportions into the square, drawn at the device's pixel scale.
    const QList<QSize> sizes = glyph_.availableSizes();
    // An icon without listed sizes, or with an empty one, counts as a 16 × 16 square, so there are
    // proportions to scale.
    QSizeF natural = sizes.isEmpty() ? QSizeF(16, 16) : QSizeF(sizes.last());
    if (natural.isEmpty()) {
        natural = QSizeF(16, 16);
    }
    // A 32 × 16 icon is fitted to 16 × 8; at a device scale of 2 its image has 32 × 16 pixels. The
    // lower bound of one pixel keeps a very flat icon from producing a null image.
    const QSizeF fitted = natural.scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const double scale = devicePixelRatioF();
    const QSize pixels(std::max(1, int(std::lround(fitted.width() * scale))),
                       std::max(1, int(std::lround(fitted.height() * scale))));

    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter glyphPainter(&shape);
        glyph_.paint(&glyphPainter, QRect(QPoint(0, 0), pixels));
        // Keeps the alpha already painted and replaces the colour, so the fill reaches just the
        // glyph's shape.
        glyphPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        glyphPainter.fillRect(shape.rect(), environment().theme.primaryLabel);
    }
    shape.setDevicePixelRatio(scale);

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF origin((width() - fitted.width()) / 2, (height() - fitted.height()) / 2);
    painter.drawImage(QRectF(origin, fitted), shape);
}
