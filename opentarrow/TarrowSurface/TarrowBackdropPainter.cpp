/*
 * Fills a shape with a backdrop made of translucent layers. paint() takes one of two paths: if
 * uniformColor() can reduce the layers to a single colour, the shape is filled with it directly;
 * otherwise paintLayers() composes them in an offscreen image at device resolution, which then
 * fills the shape as a texture brush. Both paths intersect the caller's clip with the area and
 * restore the painter afterwards. No state is kept between calls.
 */
#include "TarrowSurface/TarrowBackdropPainter.h"

#include "TarrowKit/TarrowPainting.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

namespace {

QColor whiteAt(double opacity)
{
    return withOpacity(QColor(255, 255, 255), opacity);
}

// Maps unit coordinates to the area, with (0, 0) at its top left and (1, 1) at its bottom right.
QPointF unitPoint(const QRectF& area, QPointF unit)
{
    return QPointF(area.left() + unit.x() * area.width(), area.top() + unit.y() * area.height());
}

} // namespace

// The alpha sets how much of what lies behind shows through: 184 of 255 is about 72% opaque, 219
// about 86%.
QColor TarrowBackdropPainter::materialColor(TarrowBackdrop::Material material, TarrowAppearance appearance)
{
    const bool dark = appearance == TarrowAppearance::dark;
    switch (material) {
    case TarrowBackdrop::Material::hudWindow: return dark ? QColor(28, 28, 30, 184) : QColor(245, 245, 247, 184);
    case TarrowBackdrop::Material::sidebar: break;
    }
    // The sidebar fill also stands in for any material without a fill of its own.
    return dark ? QColor(40, 40, 44, 219) : QColor(232, 232, 236, 219);
}

TarrowAppearance TarrowBackdropPainter::appearanceOf(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
    return palette.color(QPalette::Window).lightness() < 128 ? TarrowAppearance::dark : TarrowAppearance::light;
}

void TarrowBackdropPainter::paint(QPainter& painter, const TarrowBackdrop& backdrop, const QPainterPath& shape,
                                  const QRectF& area, TarrowAppearance appearance)
{
    if (area.isEmpty() || shape.isEmpty()) {
        return;
    }
    // Works on a copy, since winding fill keeps overlapping subpaths solid where odd-even filling
    // would cut holes.
    QPainterPath clip = shape;
    clip.setFillRule(Qt::WindingFill);
    if (const std::optional<QColor> color = uniformColor(backdrop, appearance)) {
        // Layers of one colour each composite to one colour: the shape is filled with it
        // directly, and only where the painter paints (a small update stays small).
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(area, Qt::IntersectClip);
        painter.fillPath(clip, *color);
        painter.restore();
        return;
    }
    // The layers are composited first and clipped once, so the antialiased edge is not
    // darkened by every layer on its own.
    const qreal scale = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels and rounded up so that a fractional edge is still covered: a width of
    // 100.3 at scale 1.5 gives 150.45, hence 151 pixels.
    QImage layers(static_cast<int>(std::ceil(area.width() * scale)), static_cast<int>(std::ceil(area.height() * scale)),
                  QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show through the translucent layers.
    layers.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is used as a brush.
        QPainter layerPainter(&layers);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        layerPainter.scale(scale, scale);
        // The image starts at (0, 0), so shape and area are moved there together.
        paintLayers(layerPainter, backdrop, shape.translated(-area.topLeft()), QRectF(QPointF(0, 0), area.size()),
                    appearance);
    }

    QBrush brush(layers);
    // Scales image pixels back to logical units, then moves them to the area's corner. At scale 2,
    // pixel (200, 80) lands 100 right of and 40 below the top left. Without the offset the texture
    // would start at the painter's origin.
    brush.setTransform(QTransform::fromTranslate(area.left(), area.top()).scale(1 / scale, 1 / scale));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillPath(clip, brush);
    painter.restore();
}

std::optional<QColor> TarrowBackdropPainter::uniformColor(const TarrowBackdrop& backdrop, TarrowAppearance appearance)
{
    if (const auto* vibrancy = std::get_if<TarrowBackdrop::Vibrancy>(&backdrop.value)) {
        const QColor material = materialColor(vibrancy->material, appearance);
        // Written as a negation so that NaN also counts as no darkening.
        if (!(vibrancy->darkenOpacity > 0)) {
            return material;
        }
        // Black at the darkening opacity over the material (source over).
        const double darken = std::min(vibrancy->darkenOpacity, 1.0);
        const double alpha = darken + material.alphaF() * (1 - darken);
        // The material's share of the result, needed because QColor is not premultiplied.
        // Darkening 0.3 over alpha 0.722 gives alpha 0.805 and keep 0.627, so a channel of 28
        // becomes about 18. The divisor is at least the darkening, which is above 0 here.
        const double keep = material.alphaF() * (1 - darken) / alpha;
        return QColor::fromRgbF(float(material.redF() * keep), float(material.greenF() * keep),
                                float(material.blueF() * keep), float(alpha));
    }
    if (const auto* solid = std::get_if<TarrowBackdrop::Solid>(&backdrop.value)) {
        return solid->color;
    }
    return std::nullopt;
}

void TarrowBackdropPainter::paintLayers(QPainter& painter, const TarrowBackdrop& backdrop, const QPainterPath& shape,
                                        const QRectF& area, TarrowAppearance appearance)
{
    std::visit(
        [&](const auto& value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, TarrowBackdrop::Vibrancy>) {
                painter.fillRect(area, materialColor(value.material, appearance));
                if (value.darkenOpacity > 0) {
                    painter.fillRect(area, withOpacity(QColor(0, 0, 0), value.darkenOpacity));
                }
            } else if constexpr (std::is_same_v<Case, TarrowBackdrop::Solid>) {
                painter.fillRect(area, value.color);
            } else {
                paintApproximateGlass(painter, value, shape, area, appearance);
            }
        },
        backdrop.value);
}

void TarrowBackdropPainter::paintApproximateGlass(QPainter& painter, const TarrowBackdrop::LiquidGlass& glass,
                                                  const QPainterPath& shape, const QRectF& area,
                                                  TarrowAppearance appearance)
{
    // The order matters, as each layer covers the ones before it: base fill, tint, shading, sheen,
    // then rim.
    painter.fillRect(area, materialColor(TarrowBackdrop::Material::hudWindow, appearance));
    if (glass.tint && glass.tintStrength > 0) {
        painter.fillRect(area, withOpacity(*glass.tint, glass.tintStrength));
    }
    if (glass.shading) {
        QLinearGradient shading(unitPoint(area, glass.shading->startPoint), unitPoint(area, glass.shading->endPoint));
        shading.setStops(glass.shading->gradient);
        painter.fillRect(area, shading);
    }
    const double highlight = glass.highlightStrength;
    if (!(highlight > 0)) {
        return;
    }
    const QPointF topCentre = unitPoint(area, QPointF(0.5, 0));
    // Fades out at mid-height; below that the gradient continues its last colour, which is fully
    // transparent.
    QLinearGradient sheen(topCentre, unitPoint(area, QPointF(0.5, 0.5)));
    sheen.setColorAt(0, whiteAt(highlight * 0.16));
    sheen.setColorAt(1, whiteAt(0));
    painter.fillRect(area, sheen);

    QLinearGradient rimGradient(topCentre, unitPoint(area, QPointF(0.5, 1)));
    // A highlight of 0.5 gives the rim an opacity of 0.25 at the top and 0.03 at the bottom.
    rimGradient.setColorAt(0, whiteAt(highlight * 0.5));
    rimGradient.setColorAt(1, whiteAt(highlight * 0.06));
    QPen rim(QBrush(rimGradient), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    rim.setMiterLimit(10);
    // The stroke is centred on the outline, so the final clip in paint() leaves about the inner
    // half of its one-pixel width.
    painter.strokePath(shape, rim);
}
