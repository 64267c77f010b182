/*
 * Paints a loading glyph from its style, its palette and the current time, so no animation
 * progress has to be stored between frames. Showing, hiding and a change of the reduced-motion
 * preference all lead to updateFrames(), which requests or cancels clock frames. A clock frame
 * merely calls update(); paintEvent() then asks frameTime() which moment to draw.
 */
#include "DesignSystem/Loading/OrvaneLoadingIndicator.h"

#include "DesignSystem/Loading/OrvaneLoadingAnimation.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowAnimation/TarrowMotionPreference.h"

#include <QPainter>

OrvaneLoadingIndicator::OrvaneLoadingIndicator(OrvaneLoadingStyle style, const QColor& accent,
                                               const QString& accessibilityLabel, TarrowFrameClock& frameClock,
                                               std::function<Date()> now, QWidget* parent)
    : QWidget(parent), style_(style), accent_(accent), palette_(OrvaneLoadingPalette::fromAccent(accent)),
      frameClock_(frameClock), now_(std::move(now)), reduceMotion_(TarrowMotionPreference::shared().reduceMotion())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    setAccessibleName(accessibilityLabel);
    // Observers hear the new value before the preference holds it.
    motion_ = TarrowMotionPreference::shared().reduceMotion.observe([this](bool reduce) {
        reduceMotion_ = reduce;
        updateFrames();
        // Needed when motion becomes reduced: the frames stop, so without this repaint the glyph
        // would stay frozen on its last moving picture.
        update();
    });
}

void OrvaneLoadingIndicator::setAccent(const QColor& accent)
{
    // An unchanged accent returns early, so repeated theme notices cause no new palette and no
    // repaint.
    if (accent == accent_) {
        return;
    }
    accent_ = accent;
    palette_ = OrvaneLoadingPalette::fromAccent(accent);
    update();
}

double OrvaneLoadingIndicator::frameTime() const
{
    return reduceMotion_ ? stillFrameTime : now_().secondsSinceReferenceDate();
}

QSize OrvaneLoadingIndicator::sizeHint() const
{
    return {static_cast<int>(OrvaneLoadingAnimation::frameSide), static_cast<int>(OrvaneLoadingAnimation::frameSide)};
}

void OrvaneLoadingIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OrvaneLoadingAnimation(style_, frameTime(), palette_).paint(painter, QRectF(rect()));
}

void OrvaneLoadingIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateFrames();
}

void OrvaneLoadingIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateFrames();
}

void OrvaneLoadingIndicator::updateFrames()
{
    // Acts only on a change: a show event while frames already run must not request them twice,
    // and a preference change while hidden must not start them.
    const bool wanted = isVisible() && !reduceMotion_;
    if (wanted == animating_) {
        return;
    }
    animating_ = wanted;
    if (!wanted) {
        frames_.cancel();
        return;
    }
    frames_ = frameClock_.requestFrames([this](Clock::Instant) {
        // Repaints only the indicator's own square.
        update();
        return true;
    });
}
