#include "DesignSystem/OrvaneMarkView.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

OrvaneMarkView::OrvaneMarkView(double size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , size_(size)
    , color_(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

QSize OrvaneMarkView::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void OrvaneMarkView::paintEvent(QPaintEvent*)
{
    // The glyph is black with white inner lines: drawn to an image, its dark coverage becomes
    // the colour's alpha, so the lines come out as holes.
    QSvgRenderer renderer(QStringLiteral(":/orvane/MenuGlyph.svg"));
    const double ratio = devicePixelRatioF();
    const QRectF box(0, 0, width(), height());
    const double glyphWidth = std::min(box.width(), box.height() * aspectRatio);
    const QRectF target(box.center().x() - glyphWidth / 2, box.center().y() - glyphWidth / aspectRatio / 2, glyphWidth,
                        glyphWidth / aspectRatio);

    QImage image((box.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        QPainter glyph(&image);
        glyph.setRenderHint(QPainter::Antialiasing);
        renderer.render(&glyph, target);
    }
    QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(ratio);
    for (int y = 0; y < image.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* destination = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int coverage = 255 - qGray(source[x]);
            QColor pixel = color_;
            pixel.setAlphaF(color_.alphaF() * coverage / 255.0);
            destination[x] = qPremultiply(pixel.rgba());
        }
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), tinted);
}
