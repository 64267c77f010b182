/*
 * Fades a widget by rendering its children into an offscreen pixmap and drawing that at the
 * current opacity. The area its content declares serves both ends: a change of opacity requests a
 * repaint of that region, and drawing renders its bounding rectangle, cut down to the dirty part.
 * Full opacity bypasses the pixmap and zero draws nothing.
 */
#include "TarrowSurface/TarrowContentFadeEffect.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

TarrowContentFadeEffect::TarrowContentFadeEffect(QWidget* target) : QGraphicsEffect(target), target_(target) {}

void TarrowContentFadeEffect::setOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    // Compared after clamping, so 1.5 on a widget already at 1 causes no repaint.
    if (opacity == opacity_) {
        return;
    }
    opacity_ = opacity;
    if (target_) {
        // Not QGraphicsEffect::update(), which repaints the whole widget.
        target_->update(paintedArea());
    }
}

QRegion TarrowContentFadeEffect::paintedArea() const
{
    if (!target_) {
        return {};
    }
    QRegion area;
    bool declared = false;
    for (QWidget* child : target_->findChildren<QWidget*>()) {
        const auto* content = dynamic_cast<const TarrowFadedContent*>(child);
        if (!content || !child->isVisibleTo(target_)) {
            continue;
        }
        // Set even when the declared region is empty: the result is then empty, not the whole
        // widget.
        declared = true;
        area += content->paintedArea().translated(child->mapTo(target_.data(), QPoint(0, 0)));
    }
    return declared ? area.intersected(target_->rect()) : QRegion(target_->rect());
}

void TarrowContentFadeEffect::draw(QPainter* painter)
{
    if (opacity_ >= 1) {
        drawSource(painter);
        return;
    }
    if (opacity_ <= 0 || !target_) {
        return;
    }
    QRect area = paintedArea().boundingRect();
    // Of that, only what this paint refreshes.
    const QRegion dirty = painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
    if (!dirty.isEmpty()) {
        // The system clip is in device coordinates, so it is mapped back to the painter's before
        // intersecting.
        area &= painter->deviceTransform().inverted().mapRect(dirty.boundingRect());
    }
    if (area.isEmpty()) {
        return;
    }
    // The content as one layer, so overlapping parts do not show through each other.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels: an area of 100 by 50 at ratio 2 needs 200 by 100.
    QPixmap layer(area.size() * ratio);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    // Inside the effect's own paint the target renders without it.
    target_->render(&layer, QPoint(0, 0), QRegion(area), QWidget::DrawChildren);
    painter->save();
    painter->setOpacity(opacity_);
    painter->drawPixmap(area.topLeft(), layer);
    painter->restore();
}
