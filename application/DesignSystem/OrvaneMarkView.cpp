/*
 * Paints a single-colour glyph by turning an SVG into an alpha mask and filling that mask with a
 * colour. templateImage makes the mask for two callers: paintEvent, which asks for it again at
 * device resolution on each repaint, and templateIcon, which needs it only when the prepared alpha
 * data has an unexpected length. No drawn image is kept between paints.
 */
#include "DesignSystem/OrvaneMarkView.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

OrvaneMarkView::OrvaneMarkView(double size, const QColor& color, QWidget* parent)
    : QWidget(parent), size_(size), color_(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

QSize OrvaneMarkView::sizeHint() const
{
    // Rounding up leaves room for a fractional edge: a size of 18 gives 18 * 1.15625 = 20.8125, so
    // the widget is 21 by 18.
    return {static_cast<int>(std::ceil(size_ * aspectRatio)), static_cast<int>(std::ceil(size_))};
}

QImage OrvaneMarkView::templateImage(QSize pixels)
{
    // The glyph is black with white inner lines: drawn on white, its dark coverage becomes the
    // alpha, so the lines come out as holes.
    QSvgRenderer renderer(QStringLiteral(":/orvane/MenuGlyph.svg"));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner scope ends this painter before the image's rows are read below.
        QPainter glyph(&image);
        glyph.setRenderHint(QPainter::Antialiasing);
        renderer.render(&glyph, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* destination = reinterpret_cast<QRgb*>(shape.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // White has grey 255 and becomes alpha 0, black becomes 255, and an antialiased edge
            // pixel of grey 128 becomes 127.
            destination[x] = qPremultiply(qRgba(0, 0, 0, 255 - qGray(source[x])));
        }
    }
    return shape;
}

QIcon OrvaneMarkView::templateIcon()
{
    // templateImage(templateIconPixels) drawn ahead of time, its alpha row by row; the tests
    // hold the two the same.
    const QByteArray alpha = QResource(QStringLiteral(":/orvane/MenuGlyphTemplate.alpha")).uncompressedData();
    const QSize pixels = templateIconPixels;
    // One byte per pixel is expected, 148 * 128 = 18944; a resource that cannot be loaded gives no
    // bytes and is drawn from the SVG instead.
    if (alpha.size() != qsizetype(pixels.width()) * pixels.height()) {
        return QIcon(QPixmap::fromImage(templateImage(pixels)));
    }
    // This image borrows the bytes of `alpha` without copying them, so it must not outlive that
    // array; the conversion below makes pixels of its own.
    const QImage drawn(reinterpret_cast<const uchar*>(alpha.constData()), pixels.width(), pixels.height(),
                       pixels.width(), QImage::Format_Alpha8);
    return QIcon(QPixmap::fromImage(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
}

void OrvaneMarkView::paintEvent(QPaintEvent*)
{
    const double ratio = devicePixelRatioF();
    const QRectF box(0, 0, width(), height());
    // The largest width that fits both ways: a box of 40 by 16 gives min(40, 18.5) = 18.5, and so
    // a height of 16.
    const double glyphWidth = std::min(box.width(), box.height() * aspectRatio);
    const QRectF target(box.center().x() - glyphWidth / 2, box.center().y() - glyphWidth / aspectRatio / 2, glyphWidth,
                        glyphWidth / aspectRatio);
    QImage tinted = templateImage((target.size() * ratio).toSize());
    {
        QPainter tint(&tinted);
        // SourceIn replaces the black with the colour but scales it by the alpha already there, so
        // the holes stay open.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), color_);
    }
    tinted.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, tinted);
}
