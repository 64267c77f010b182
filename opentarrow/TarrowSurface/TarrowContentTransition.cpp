#include "TarrowSurface/TarrowContentTransition.h"

#include "TarrowSurface/TarrowBandedPainting.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double insertionBlur = 6;
// The blur's standard deviation in pixels of the layer it is drawn in, at most.
constexpr double blurPixels = 2;

TarrowContentTransition scalingFrom(double xScale, double yScale, QPointF anchor)
{
    return {
        .active = {.opacity = 0, .scale = {xScale, yScale, anchor}, .blur = {insertionBlur}},
        .identity = {.opacity = 1, .scale = {1, 1, anchor}, .blur = {0}},
    };
}

double interpolate(double from, double to, double progress)
{
    return from + (to - from) * progress;
}

} // namespace

TarrowContentTransition TarrowContentTransition::compactLeadingSlot()
{
    return scalingFrom(0, 1, QPointF(1, 0.5));
}

TarrowContentTransition TarrowContentTransition::compactTrailingSlot()
{
    return scalingFrom(0, 1, QPointF(0, 0.5));
}

TarrowContentTransition TarrowContentTransition::expandedContent()
{
    return scalingFrom(1, 0.72, QPointF(0.5, 0));
}

TarrowContentTransition::Appearance TarrowContentTransition::appearance(double progress) const
{
    const double t = std::isnan(progress) ? 1 : std::clamp(progress, 0.0, 1.0);
    if (t == 0) {
        return active;
    }
    if (t == 1) {
        return identity;
    }
    return {
        .opacity = interpolate(active.opacity, identity.opacity, t),
        .scale = {interpolate(active.scale.xScale, identity.scale.xScale, t),
                  interpolate(active.scale.yScale, identity.scale.yScale, t),
                  active.scale.anchor + (identity.scale.anchor - active.scale.anchor) * t},
        .blur = {interpolate(active.blur.intensity, identity.blur.intensity, t)},
    };
}

void TarrowContentTransition::paint(QPainter& painter, const QImage& snapshot, const QRectF& target, double progress,
                                    Buffers* buffers) const
{
    const Appearance look = appearance(progress);
    if (look.opacity <= 0 || snapshot.isNull()) {
        return;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * look.opacity);
    const double scale = std::min(snapshot.devicePixelRatio(), blurPixels / look.blur.intensity);
    if (!look.blur.blurs(scale)) {
        if (!look.scale.isIdentity()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setTransform(look.scale.transform(target), true);
        }
        TarrowBandedPainting::paint(painter, target, [&] { painter.drawImage(target, snapshot); });
        painter.restore();
        return;
    }

    // The blur applies to the scaled content, so its radius stays in the target's points
    // whatever the scale: draw the scaled snapshot into a layer the size of the target, blur it.
    // A blur hides detail finer than itself: the layer has `scale` pixels a point, the resolution
    // at which the blur's deviation spans `blurPixels`, or the snapshot's if that is lower, so
    // that a wide blur costs no more per frame than a narrow one; it is scaled back up as it is
    // drawn. A blur too narrow to change a pixel is left out. The layer is drawn straight into
    // the middle of the image the blur spreads over.
    Buffers ownBuffers;
    Buffers& memory = buffers != nullptr ? *buffers : ownBuffers;
    if (buffers != nullptr) {
        // The largest image of the run, with its blur's widest margins, at once: growing with the
        // layer would map fresh memory at every frame.
        const int width = qCeil(target.width() * snapshot.devicePixelRatio());
        const int height = qCeil(target.height() * snapshot.devicePixelRatio());
        const int margins = 2 * qCeil(3 * blurPixels);
        TarrowBlurModifier::imageIn(memory.blurred, width + margins, height + margins);
    }
    const TarrowBlurModifier blur{look.blur.intensity * scale};
    const int margin = static_cast<int>(blur.spread());
    const QSizeF pixels = target.size() * scale;
    const QRect layerArea(margin, margin, qCeil(pixels.width()), qCeil(pixels.height()));
    QImage blurred =
        TarrowBlurModifier::imageIn(memory.blurred, layerArea.width() + 2 * margin, layerArea.height() + 2 * margin);
    blurred.fill(Qt::transparent);
    {
        QPainter layerPainter(&blurred);
        layerPainter.setClipRect(layerArea);
        layerPainter.translate(margin, margin);
        layerPainter.setRenderHint(QPainter::SmoothPixmapTransform);
        layerPainter.scale(scale, scale);
        const QRectF local(QPointF(0, 0), target.size());
        layerPainter.setTransform(look.scale.transform(local), true);
        TarrowBandedPainting::paint(layerPainter, local, [&] { layerPainter.drawImage(local, snapshot); });
    }
    const double spread = margin / scale;
    const QPointF origin = target.topLeft() - QPointF(spread, spread);
    // Only what the painter's clip lets through shows (the chrome, still growing around the
    // content): the blur works out those pixels alone, and their neighbours the smooth scaling
    // reads.
    QRect needed;
    if (painter.hasClipping()) {
        const QRectF shown = painter.clipBoundingRect();
        if (shown.isEmpty()) {
            painter.restore();
            return;
        }
        needed =
            QRectF((shown.topLeft() - origin) * scale, shown.size() * scale).toAlignedRect().adjusted(-2, -2, 2, 2);
    }
    blur.blurInPlace(blurred, needed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF blurredTarget(origin, QSizeF(blurred.size()) / scale);
    TarrowBandedPainting::paint(painter, blurredTarget, [&] { painter.drawImage(blurredTarget, blurred); });
    painter.restore();
}
