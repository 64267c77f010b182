#include "TarrowSurface/TarrowFeedbackOverlay.h"

#include "TarrowKit/TarrowPainting.h"
#include "TarrowSurface/TarrowBlurModifier.h"
#include "TarrowSurface/TarrowShape.h"

#include <QLinearGradient>
#include <QPaintDevice>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double plainOutlineWidth = 4;
constexpr double plainOutlineOpacity = 0.7;
constexpr double glowWidth = 8;
constexpr double glowTintOpacity = 0.55;
constexpr double glowBlur = 3;
constexpr double glowOpacity = 0.9;
constexpr double sweepWidth = 6;

// A miter may reach ten stroke widths from the inner to the outer corner, which Qt counts as
// five widths from the join point; a sharper join is bevelled. The notch outline turns back on
// itself where the flares meet the top edge, so a miter cut short there instead would jut out
// of the chrome.
constexpr double miterLimit = 5;

QPen outlinePen(const QBrush& brush, double width)
{
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
    pen.setMiterLimit(miterLimit);
    return pen;
}

} // namespace

double TarrowFeedbackOverlay::progressValue(const TarrowFeedbackEvent& event, double elapsed)
{
    if (!event.hasPlayableDuration()) {
        return 1;
    }
    if (event.repeats) {
        const double progress = std::fmod(elapsed, event.duration) / event.duration;
        if (!(progress > 0)) {
            return 0;
        }
        // Rounding must not end a repeating play.
        return std::min(progress, std::nextafter(1.0, 0.0));
    }
    const double progress = elapsed / event.duration;
    if (!(progress > 0)) {
        return 0;
    }
    return std::min(progress, 1.0);
}

bool TarrowFeedbackOverlay::isVisible(Date now) const
{
    // An unplayable duration gives progress 1.
    return event && progressValue(*event, now.secondsSince1970 - event->startedAt.secondsSince1970) < 1;
}

void TarrowFeedbackOverlay::paint(QPainter& painter, const QRectF& chromeRect, Date now) const
{
    if (!isVisible(now)) {
        return;
    }
    const double progress = progressValue(*event, now.secondsSince1970 - event->startedAt.secondsSince1970);
    const double envelope = std::sin(std::numbers::pi * progress);
    if (envelope <= 0) {
        return;
    }
    const QPainterPath outline = TarrowShape{form, topCornerRadius, bottomCornerRadius}.path(chromeRect);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    // The layers' opacities apply within whatever opacity the painter already has.
    const double strength = painter.opacity() * envelope;
    if (reduceMotion && event->respectsReduceMotion) {
        paintPlainOutline(painter, outline, strength);
    } else {
        paintShimmer(painter, chromeRect, outline, progress, strength);
    }
    painter.restore();
}

QRegion TarrowFeedbackOverlay::paintedBand(const QRectF& chromeRect, const QRect& paintArea,
                                           double devicePixelRatio) const
{
    // Inside the outline the glow reaches half its stroke and its blur; the sweep and the plain
    // outline less. A rounded corner's arc lies within 0.3 of its radius of the nearer edge.
    const double glowReach = glowWidth / 2 + TarrowBlurModifier{glowBlur}.spread(devicePixelRatio);
    const double depth = std::max({glowReach, sweepWidth / 2, plainOutlineWidth / 2})
                         + 0.3 * std::max(topCornerRadius, bottomCornerRadius) + 2;
    // Where the notch's flares meet its top edge a miter may reach further down.
    const double topDepth = depth + (form == TarrowChromeForm::notch ? miterLimit * glowWidth / 2 : 0);
    const QRect untouched = chromeRect.adjusted(depth, topDepth, -depth, -depth).toAlignedRect();
    QRegion band(paintArea);
    if (untouched.isValid()) {
        band -= QRegion(untouched.adjusted(1, 1, -1, -1));
    }
    return band;
}

void TarrowFeedbackOverlay::paintPlainOutline(QPainter& painter, const QPainterPath& outline, double strength) const
{
    painter.setOpacity(plainOutlineOpacity * strength);
    painter.strokePath(outline, outlinePen(event->tint, plainOutlineWidth));
}

void TarrowFeedbackOverlay::paintShimmer(QPainter& painter, const QRectF& chromeRect, const QPainterPath& outline,
                                         double progress, double strength) const
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QPointF offset;
    const QImage& glowLayer =
        glow({form, topCornerRadius, bottomCornerRadius, chromeRect.size(), event->tint, ratio}, offset);
    painter.setOpacity(glowOpacity * strength);
    // A glow made for a chrome a few points off in size is stretched to fit, as the chrome
    // follows its growing content: the difference does not show, making it anew every frame does.
    const QRectF layerRect(chromeRect.topLeft() + offset, chromeRect.size() - 2 * QSizeF(offset.x(), offset.y()));
    painter.drawImage(layerRect, glowLayer);

    // The band runs horizontally at mid-height, from (1.5p - 0.5) to 1.5p of the outline's width,
    // so its white centre enters at -0.25 of the width and leaves at 1.25; clear beyond its ends.
    const QRectF bounds = outline.boundingRect();
    const double middle = bounds.center().y();
    QLinearGradient sweep(bounds.left() + (1.5 * progress - 0.5) * bounds.width(), middle,
                          bounds.left() + 1.5 * progress * bounds.width(), middle);
    const QColor tint = event->tint;
    sweep.setStops({
        {0.0, Qt::transparent},
        {0.42, withOpacity(tint, 0.95)},
        {0.5, withOpacity(Qt::white, 0.75)},
        {0.58, withOpacity(tint, 0.95)},
        {1.0, Qt::transparent},
    });
    painter.setOpacity(strength);
    painter.strokePath(outline, outlinePen(sweep, sweepWidth));
}

const QImage& TarrowFeedbackOverlay::glow(const GlowKey& key, QPointF& offset) const
{
    constexpr double sizeTolerance = 6;
    const auto fits = [&key](const GlowKey& made) {
        return made.form == key.form && made.topCornerRadius == key.topCornerRadius
               && made.bottomCornerRadius == key.bottomCornerRadius && made.tint == key.tint
               && made.devicePixelRatio == key.devicePixelRatio
               && std::abs(made.size.width() - key.size.width()) <= sizeTolerance
               && std::abs(made.size.height() - key.size.height()) <= sizeTolerance;
    };
    if (!glowKey || !fits(*glowKey)) {
        // Room for the half of the stroke outside the outline, then for the blur.
        const double margin = glowWidth / 2;
        const QSizeF layerSize = key.size + QSizeF(2 * margin, 2 * margin);
        QImage layer((layerSize * key.devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(key.devicePixelRatio);
        layer.fill(Qt::transparent);
        {
            QPainter layerPainter(&layer);
            layerPainter.setRenderHint(QPainter::Antialiasing);
            const QPainterPath outline = TarrowShape{key.form, key.topCornerRadius, key.bottomCornerRadius}.path(
                QRectF(QPointF(margin, margin), key.size));
            layerPainter.strokePath(outline, outlinePen(withOpacity(key.tint, glowTintOpacity), glowWidth));
        }
        const TarrowBlurModifier blur{glowBlur};
        glowImage = blur.applied(layer);
        const double reach = margin + blur.spread(key.devicePixelRatio);
        glowOffset = QPointF(-reach, -reach);
        glowKey = key;
    }
    offset = glowOffset;
    return glowImage;
}
