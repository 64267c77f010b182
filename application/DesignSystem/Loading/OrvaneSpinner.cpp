#include "DesignSystem/Loading/OrvaneSpinner.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"

#include <QPainter>
#include <QShowEvent>

#include <cmath>
#include <numbers>

OrvaneSpinner::OrvaneSpinner(const OrvaneViewContext& context, double size, QColor color, QWidget* parent)
    : TarrowEnvironmentView(parent)
    , context_(context)
    , size_(size)
    , color_(std::move(color))
{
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

int OrvaneSpinner::leadingSpoke(double secondsSinceReferenceDate)
{
    const double turns = secondsSinceReferenceDate - std::floor(secondsSinceReferenceDate);
    return int(std::floor(turns * spokeCount)) % spokeCount;
}

QSize OrvaneSpinner::sizeHint() const
{
    const int side = int(std::ceil(size_));
    return {side, side};
}

void OrvaneSpinner::paintEvent(QPaintEvent*)
{
    const int leading = leadingSpoke(context_.currentDate().secondsSinceReferenceDate());
    paintedSpoke_ = leading;
    const QColor base = color_.isValid() ? color_ : TarrowWindowTheme::of(this).secondaryText;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double radius = size_ / 2;
    const double width = std::max(1.0, size_ * 0.14);
    for (int spoke = 0; spoke < spokeCount; ++spoke) {
        const int behind = (leading - spoke + spokeCount) % spokeCount; // 0: the brightest
        QColor color = base;
        color.setAlphaF(float(base.alphaF() * (1.0 - 0.75 * behind / double(spokeCount - 1))));
        const double angle = 2 * std::numbers::pi * spoke / spokeCount - std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        QPen pen(color, width, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(centre + direction * (radius * 0.45), centre + direction * (radius - width / 2));
    }
}

void OrvaneSpinner::showEvent(QShowEvent* event)
{
    TarrowEnvironmentView::showEvent(event);
    if (turning_) {
        return;
    }
    turning_ = CancellationToken();
    startDetached([view = QPointer<OrvaneSpinner>(this), token = *turning_] { return turn(view, token); });
}

void OrvaneSpinner::hideEvent(QHideEvent* event)
{
    stopTurning();
    TarrowEnvironmentView::hideEvent(event);
}

void OrvaneSpinner::stopTurning()
{
    if (auto turning = std::exchange(turning_, std::nullopt)) {
        turning->cancel();
    }
}

QCoro::Task<> OrvaneSpinner::turn(QPointer<OrvaneSpinner> view, CancellationToken token)
{
    constexpr double spokeSeconds = 1.0 / spokeCount;
    // A little past the change, so that the date read on waking shows the new spoke.
    constexpr double pastTheChange = 0.001;
    try {
        while (view && !token.isCancelled()) {
            const double seconds = view->context_.currentDate().secondsSinceReferenceDate();
            const double untilNextSpoke = spokeSeconds - std::fmod(seconds - std::floor(seconds), spokeSeconds);
            Clock& clock = view->context_.clock;
            co_await clock.sleep(secondsDuration(untilNextSpoke + pastTheChange), token);
            if (!view || token.isCancelled()) {
                co_return;
            }
            if (leadingSpoke(view->context_.currentDate().secondsSinceReferenceDate()) != view->paintedSpoke_) {
                view->update();
            }
        }
    } catch (const CancellationError&) {
        // Hidden, or gone.
    }
}
