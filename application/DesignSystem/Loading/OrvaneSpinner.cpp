/*
 * Draws a ring of fading spokes and repaints when a different spoke takes the lead. The leading
 * spoke is computed from the frame clock's time; paintEvent() records the one it drew, and the
 * frame callback compares against that record. Showing starts the callback, while hiding and
 * destruction both end it through stopTurning().
 */
#include "DesignSystem/Loading/OrvaneSpinner.h"

#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"

#include <QPainter>
#include <QShowEvent>

#include <chrono>
#include <cmath>
#include <numbers>

OrvaneSpinner::OrvaneSpinner(TarrowFrameClock& frameClock, double size, QColor color, QWidget* parent)
    : TarrowEnvironmentView(parent), frameClock_(frameClock), size_(size), color_(std::move(color))
{
    // Rounding up gives a fractional size a whole-pixel square that still holds the ring.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

OrvaneSpinner::~OrvaneSpinner()
{
    stopTurning();
}

void OrvaneSpinner::setColor(QColor color)
{
    color_ = std::move(color);
    update();
}

int OrvaneSpinner::leadingSpoke(double seconds)
{
    const double turns = seconds - std::floor(seconds);
    // At 2.3 seconds the fraction 0.3 times 8 is 2.4, so spoke 2 leads. The remainder guards
    // against a tiny negative time whose fraction rounds to exactly 1 and would give spoke 8.
    return int(std::floor(turns * spokeCount)) % spokeCount;
}

QSize OrvaneSpinner::sizeHint() const
{
    const int side = int(std::ceil(size_));
    return {side, side};
}

void OrvaneSpinner::paintEvent(QPaintEvent*)
{
    const int leading = currentSpoke();
    paintedSpoke_ = leading;
    const QColor base = color_.isValid() ? color_ : TarrowWindowTheme::of(this).secondaryText;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double radius = size_ / 2;
    const double width = std::max(1.0, size_ * 0.14);
    for (int spoke = 0; spoke < spokeCount; ++spoke) {
        // Adding spokeCount keeps the result from going negative: with spoke 1 leading, spoke 7 is
        // (1 - 7 + 8) % 8 = 2 behind. Opacity falls evenly from full at 0 to a quarter at 7
        // behind.
        const int behind = (leading - spoke + spokeCount) % spokeCount; // 0: the brightest
        QColor color = base;
        color.setAlphaF(float(base.alphaF() * (1.0 - 0.75 * behind / double(spokeCount - 1))));
        // The quarter turn back puts spoke 0 at the top; as y grows downwards, higher spokes
        // follow clockwise.
        const double angle = 2 * std::numbers::pi * spoke / spokeCount - std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        QPen pen(color, width, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // The line stops half a pen width early because the round cap adds that much, so the tip
        // just reaches the radius.
        painter.drawLine(centre + direction * (radius * 0.45), centre + direction * (radius - width / 2));
    }
}

int OrvaneSpinner::currentSpoke() const
{
    return leadingSpoke(std::chrono::duration<double>(frameClock_.now().sinceStart).count());
}

void OrvaneSpinner::showEvent(QShowEvent* event)
{
    TarrowEnvironmentView::showEvent(event);
    // A repeated show event must not request a second set of frames.
    if (turning_) {
        return;
    }
    turning_ = true;
    // A frame a spoke: the first of each eighth of a second, when the next spoke takes the lead.
    frames_ = frameClock_.requestFrames(
        [this](Clock::Instant) {
            if (currentSpoke() != paintedSpoke_) {
                update();
            }
            return true;
        },
        spokeCount);
}

void OrvaneSpinner::hideEvent(QHideEvent* event)
{
    stopTurning();
    TarrowEnvironmentView::hideEvent(event);
}

void OrvaneSpinner::stopTurning()
{
    turning_ = false;
    frames_.cancel();
}
