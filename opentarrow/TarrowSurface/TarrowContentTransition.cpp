#include "TarrowSurface/TarrowContentTransition.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double insertionBlur = 6;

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

void TarrowContentTransition::paint(QPainter& painter, const QImage& snapshot, const QRectF& target,
                                    double progress) const
{
    const Appearance look = appearance(progress);
    if (look.opacity <= 0 || snapshot.isNull()) {
        return;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * look.opacity);
    if (look.blur.intensity <= 0) {
        if (!look.scale.isIdentity()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setTransform(look.scale.transform(target), true);
        }
        painter.drawImage(target, snapshot);
        painter.restore();
        return;
    }

    // The blur applies to the scaled content, so its radius stays in the target's points
    // whatever the scale: draw the scaled snapshot into a layer the size of the target, blur it.
    const double ratio = snapshot.devicePixelRatio();
    QImage layer((target.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF local(QPointF(0, 0), target.size());
        layerPainter.setTransform(look.scale.transform(local));
        layerPainter.drawImage(local, snapshot);
    }
    const QImage blurred = look.blur.applied(layer);
    const double spread = look.blur.spread(ratio);
    painter.drawImage(target.topLeft() - QPointF(spread, spread), blurred);
    painter.restore();
}
