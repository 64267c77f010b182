#include "Views/Onboarding/Controls/OnboardingBackdrop.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/TarrowPainting.h"
#include "TarrowSurface/TarrowBlurModifier.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

QImage renderGlow(double devicePixelRatio)
{
    const TarrowBlurModifier blur{OnboardingBackdrop::glowBlur};
    const QSizeF size = OnboardingBackdrop::glowSize;
    QImage ellipse(QSize(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
                         static_cast<int>(std::ceil(size.height() * devicePixelRatio))),
                   QImage::Format_ARGB32_Premultiplied);
    ellipse.setDevicePixelRatio(devicePixelRatio);
    ellipse.fill(Qt::transparent);
    QPainter painter(&ellipse);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), size);
    QRadialGradient gradient(bounds.center(), 310);
    gradient.setColorAt(0, withOpacity(OnboardingPalette::brandHighlight, 0.2));
    gradient.setColorAt(1.0 / 3, withOpacity(OnboardingPalette::brandCore, 0.1));
    gradient.setColorAt(2.0 / 3, withOpacity(OnboardingPalette::brandDeep, 0.04));
    gradient.setColorAt(1, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(bounds);
    painter.end();
    return blur.applied(ellipse);
}

} // namespace

OnboardingBackdrop::OnboardingBackdrop(TarrowFrameClock& frameClock, QWidget* parent)
    : QWidget(parent), offset_(frameClock, restingOffset)
{
    OrvaneAccessibleView::installFactory();
    setFocusPolicy(Qt::NoFocus);
    offset_.setOnChange([this](const QPointF&) { offsetChanged(); });
    // Each drift ends where the next begins, without a pause.
    offset_.setOnFinished([this] {
        if (drifting_ && offset_.presentedValue() == offset_.targetValue()) {
            driftTowards(!shifted_);
        }
    });
    reduceMotionSubscription_ = TarrowMotionPreference::shared().reduceMotion.observe([this](bool reduce) {
        if (!isVisible()) {
            return;
        }
        if (reduce) {
            stopDrift();
        } else {
            startDrift();
        }
    });
}

OnboardingBackdrop::~OnboardingBackdrop() = default;

QRectF OnboardingBackdrop::glowRect() const
{
    const double ratio = glow_.isNull() ? devicePixelRatioF() : glow_.devicePixelRatio();
    const double spread = TarrowBlurModifier{glowBlur}.spread(ratio);
    const QPointF centre = QRectF(rect()).center() + offset_.presentedValue();
    return QRectF(centre.x() - glowSize.width() / 2 - spread, centre.y() - glowSize.height() / 2 - spread,
                  glowSize.width() + 2 * spread, glowSize.height() + 2 * spread);
}

QRect OnboardingBackdrop::deviceAlignedGlowRect() const
{
    // Whole device pixels: the picture is moved, never resampled.
    const double ratio = devicePixelRatioF();
    const QRectF glow = glowRect();
    const QPointF topLeft(std::round(glow.x() * ratio) / ratio, std::round(glow.y() * ratio) / ratio);
    return QRectF(topLeft, glow.size()).toAlignedRect();
}

void OnboardingBackdrop::offsetChanged()
{
    const QRect next = deviceAlignedGlowRect();
    if (next == paintedGlowRect_) {
        return;
    }
    // One rectangle: a plain rectangle lets the paint blit its layers rather than clip spans.
    update(paintedGlowRect_.united(next).intersected(rect()));
    paintedGlowRect_ = next;
}

void OnboardingBackdrop::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!TarrowMotionPreference::shared().reduceMotion()) {
        startDrift();
    }
}

void OnboardingBackdrop::hideEvent(QHideEvent* event)
{
    stopDrift();
    QWidget::hideEvent(event);
}

void OnboardingBackdrop::startDrift()
{
    if (drifting_) {
        return;
    }
    drifting_ = true;
    driftTowards(offset_.presentedValue() != shiftedOffset);
}

void OnboardingBackdrop::stopDrift()
{
    drifting_ = false;
    shifted_ = false;
    offset_.set(restingOffset, std::nullopt);
}

void OnboardingBackdrop::driftTowards(bool shifted)
{
    shifted_ = shifted;
    offset_.set(shifted ? shiftedOffset : restingOffset, OnboardingMotion::ambient);
}

void OnboardingBackdrop::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    below_ = {};
    above_ = {};
    paintedGlowRect_ = deviceAlignedGlowRect();
}

void OnboardingBackdrop::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ParentChange) {
        below_ = {};
    }
    QWidget::changeEvent(event);
}

void OnboardingBackdrop::renderLayers()
{
    const double ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
    const QRectF bounds(rect());
    const QPainterPath shape = tarrowRoundedRect(bounds, cornerRadius);

    composited_ = window()->testAttribute(Qt::WA_TranslucentBackground);
    below_ = QPixmap(pixels);
    below_.setDevicePixelRatio(ratio);
    below_.fill(Qt::transparent);
    {
        QPainter painter(&below_);
        painter.setRenderHint(QPainter::Antialiasing);
        // The desktop lends no blur to put under the card, so the material is an opaque fill of
        // its own: what lies behind the window can never be read through it.
        painter.fillPath(shape, OnboardingPalette::panel);
        painter.fillPath(shape, OnboardingPalette::windowTint);
    }

    above_ = QPixmap(pixels);
    above_.setDevicePixelRatio(ratio);
    above_.fill(Qt::transparent);
    {
        QPainter painter(&above_);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient corner(QPointF(bounds.width() * 0.12, bounds.height() * 0.96), 380);
        corner.setColorAt(0, withOpacity(OnboardingPalette::brandHighlight, 0.065));
        corner.setColorAt(1, Qt::transparent);
        painter.fillPath(shape, corner);
        QLinearGradient shade(bounds.topLeft(), bounds.bottomLeft());
        shade.setColorAt(0, withOpacity(Qt::white, 0.025));
        shade.setColorAt(0.5, Qt::transparent);
        shade.setColorAt(1, withOpacity(Qt::black, 0.18));
        painter.fillPath(shape, shade);
    }
    if (glow_.isNull() || !qFuzzyCompare(glow_.devicePixelRatio(), ratio)) {
        glow_ = renderGlow(ratio);
    }
}

void OnboardingBackdrop::paintEvent(QPaintEvent* event)
{
    if (below_.isNull() || !qFuzzyCompare(below_.devicePixelRatio(), devicePixelRatioF())
        || composited_ != window()->testAttribute(Qt::WA_TranslucentBackground)) {
        renderLayers();
    }
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.drawPixmap(
        dirty, below_,
        QRectF(dirty.topLeft() * below_.devicePixelRatio(), QSizeF(dirty.size()) * below_.devicePixelRatio()));
    paintedGlowRect_ = deviceAlignedGlowRect();
    const bool glowShows = paintedGlowRect_.intersects(dirty);
    if (glowShows) {
        painter.drawImage(paintedGlowRect_.topLeft(), glow_);
    }
    painter.drawPixmap(
        dirty, above_,
        QRectF(dirty.topLeft() * above_.devicePixelRatio(), QSizeF(dirty.size()) * above_.devicePixelRatio()));
    // The glow is drawn unclipped (a clip path would blend span by span): what it laid on the
    // rounded corners is cleared again, when the desktop shows through them. Without a
    // compositor the window's mask cuts them.
    if (glowShows && composited_) {
        const QRectF bounds(rect());
        QPainterPath outside;
        outside.addRect(bounds);
        outside = outside.subtracted(tarrowRoundedRect(bounds, cornerRadius));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        for (const QRectF& corner : {QRectF(0, 0, cornerRadius, cornerRadius),
                                     QRectF(bounds.width() - cornerRadius, 0, cornerRadius, cornerRadius)}) {
            if (corner.intersects(dirty) && corner.intersects(paintedGlowRect_)) {
                QPainterPath cornerOutside;
                cornerOutside.addRect(corner);
                painter.fillPath(outside.intersected(cornerOutside), Qt::transparent);
            }
        }
    }
}
