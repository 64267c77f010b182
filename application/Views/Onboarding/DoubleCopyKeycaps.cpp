/*
 * Draws two keycaps, Ctrl and C, over a counter, and plays a looping demonstration of pressing
 * them twice. Showing the widget starts a detached coroutine and hiding it cancels that coroutine
 * through a token. The coroutine changes the pressed state and the count between timed waits;
 * those feed three animated values, and each change of a value asks for a repaint. Painting only
 * reads the presented values, so the timing lives wholly in the loop. With reduced motion the loop
 * is not started and the keys stand still.
 */
#include "Views/Onboarding/DoubleCopyKeycaps.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/TarrowFontSpec.h"
#include "TarrowKit/TarrowPainting.h"
#include "TarrowSurface/TarrowBlurModifier.h"
#include "Views/Onboarding/OnboardingPalette.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace {

constexpr double keycapSpacing = 10;
constexpr double keycapCounterSpacing = 9;
constexpr double keycapShadowBlur = 5;
constexpr double keycapShadowDrop = 3;
const TarrowAnimation keycapPressAnimation = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.09);
const TarrowAnimation keycapReleaseAnimation = TarrowAnimation::spring(0.2, 0.55, 0);
const TarrowAnimation keycapRestAnimation = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.35);

} // namespace

DoubleCopyKeycaps::DoubleCopyKeycaps(Clock& clock, TarrowFrameClock& frameClock, Metrics metrics, QWidget* parent)
    : QWidget(parent), clock_(clock), metrics_(metrics), press_(frameClock, 0.0), emphasis_(frameClock, 0.0),
      counterScale_(frameClock, 1.0)
{
    OrvaneAccessibleView::installFactory();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (auto* value : {&press_, &emphasis_, &counterScale_}) {
        value->setOnChange([this](const double&) { update(); });
    }
}

// Cancels the loop while the animated values still exist, since stopLoop may set press_ once more.
DoubleCopyKeycaps::~DoubleCopyKeycaps()
{
    stopLoop();
}

// A count of 0 also reads "× 2": after a round the text stays and only its colour and size settle
// back, so nothing blinks out during the rest.
QString DoubleCopyKeycaps::counterText() const
{
    return pressCount_ == 1 ? QStringLiteral("× 1") : QStringLiteral("× 2");
}

QFont DoubleCopyKeycaps::keyFont() const
{
    return TarrowFontSpec{.pixelSize = metrics_.symbolSize, .weight = QFont::DemiBold}.font();
}

QFont DoubleCopyKeycaps::counterFont() const
{
    return TarrowFontSpec{.pixelSize = metrics_.counterSize, .weight = QFont::DemiBold}.font();
}

// With keys 40 wide, the width is 2 * 40 + 10 between them + 2 * 5 for the shadow at the sides =
// 100. The counter's height is taken 1.1 times, the largest scale setPressCount asks for. The
// vertical terms must match those in paintEvent.
QSize DoubleCopyKeycaps::sizeHint() const
{
    const double keys = 2 * metrics_.keyWidth + keycapSpacing;
    const double counterHeight = QFontMetricsF(counterFont()).height() * 1.1;
    // Room for the shadow under the keys.
    const double height = metrics_.keyHeight + metrics_.travel + keycapCounterSpacing + counterHeight;
    return QSize(static_cast<int>(std::ceil(keys + 2 * keycapShadowBlur)),
                 static_cast<int>(std::ceil(height + keycapShadowBlur)));
}

void DoubleCopyKeycaps::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startLoop();
}

void DoubleCopyKeycaps::hideEvent(QHideEvent* event)
{
    stopLoop();
    QWidget::hideEvent(event);
}

// Stops any earlier loop first, so a repeated show never leaves two loops pressing the same keys.
// The coroutine gets a guarded pointer and its own copy of the token, not a plain reference to the
// widget.
void DoubleCopyKeycaps::startLoop()
{
    stopLoop();
    // Reduced motion is read once, as the loop would start.
    if (TarrowMotionPreference::shared().reduceMotion()) {
        return;
    }
    loop_ = CancellationToken();
    startDetached([view = QPointer<DoubleCopyKeycaps>(this), token = *loop_] { return runPressLoop(view, token); });
}

void DoubleCopyKeycaps::stopLoop()
{
    // Emptying loop_ before cancelling makes a second call do nothing, which hiding followed by
    // destruction relies on.
    if (auto loop = std::exchange(loop_, std::nullopt)) {
        loop->cancel();
        // A press cut short does not leave a key down for the next showing.
        setPressed(false);
    }
}

// A call that changes nothing returns early, so it does not restart the running animation. press_
// heads for 1 when down and 0 when up, with a different animation each way.
void DoubleCopyKeycaps::setPressed(bool pressed)
{
    if (isPressed_ == pressed) {
        return;
    }
    isPressed_ = pressed;
    press_.set(pressed ? 1.0 : 0.0, pressed ? keycapPressAnimation : keycapReleaseAnimation);
}

void DoubleCopyKeycaps::setPressCount(int count, std::optional<TarrowAnimation> animation)
{
    pressCount_ = count;
    emphasis_.set(count == 0 ? 0.0 : 1.0, animation);
    counterScale_.set(count == 2 ? 1.1 : 1.0, animation);
    // Needed besides the animated values: from 1 to 2 the emphasis target stays 1, yet the
    // counter's text changes.
    update();
}

// Sleeps on the view's clock and tells the loop whether it may go on. False means the view is gone
// or the token was cancelled, before, during or after the sleep; a CancellationError becomes false
// too, so it does not escape into the detached task.
QCoro::Task<bool> DoubleCopyKeycaps::wait(QPointer<DoubleCopyKeycaps> view, double seconds, CancellationToken token)
{
    if (!view || token.isCancelled()) {
        co_return false;
    }
    try {
        co_await view->clock_.sleep(secondsDuration(seconds), token);
    } catch (const CancellationError&) {
        co_return false;
    }
    // Checked again because the widget can be destroyed or hidden while this coroutine is
    // suspended.
    co_return view && !token.isCancelled();
}

// One round goes press, release with count 1, pause, press, release with count 2, hold the result,
// count back to 0, rest. The view is used without a check only straight after a wait that returned
// true; a new suspension point needs the same check before the view is touched again.
QCoro::Task<> DoubleCopyKeycaps::runPressLoop(QPointer<DoubleCopyKeycaps> view, CancellationToken token)
{
    if (!co_await wait(view, firstPressDelay, token)) {
        co_return;
    }
    while (true) {
        for (const int count : {1, 2}) {
            view->setPressed(true);
            if (!co_await wait(view, pressDownTime, token)) {
                co_return;
            }
            view->setPressed(false);
            // The count rises on the release, not on the way down, and shares the release
            // animation so key and counter move together.
            view->setPressCount(count, keycapReleaseAnimation);
            if (!co_await wait(view, afterReleaseTime, token)) {
                co_return;
            }
            // The extra gap belongs between the two presses only; after the second the held result
            // follows.
            if (count == 1 && !co_await wait(view, betweenPressesTime, token)) {
                co_return;
            }
        }
        if (!co_await wait(view, heldResultTime, token)) {
            co_return;
        }
        view->setPressCount(0, keycapRestAnimation);
        if (!co_await wait(view, restTime, token)) {
            co_return;
        }
    }
}

// Paints from back to front: blurred shadow, fixed base, moving face, sheen, edge and label. The
// shadow is cached because it depends only on the key's size and the pixel ratio, so both keys
// share one image.
void DoubleCopyKeycaps::paintKey(QPainter& painter, const QPointF& topLeft, const QString& symbol)
{
    const double radius = cornerRadius();
    const QSizeF keySize(metrics_.keyWidth, metrics_.keyHeight);
    // Moving to a screen with another pixel ratio rebuilds the shadow; otherwise it would be drawn
    // from an image of the wrong resolution.
    if (keyShadow_.isNull() || !qFuzzyCompare(keyShadow_.devicePixelRatio(), devicePixelRatioF())) {
        const double ratio = devicePixelRatioF();
        // Sizes are in device pixels and rounded up: 41 wide at a ratio of 1.5 gives 61.5, so 62,
        // and the shape is not clipped.
        QImage shape(QSize(static_cast<int>(std::ceil(metrics_.keyWidth * ratio)),
                           static_cast<int>(std::ceil((metrics_.keyHeight + metrics_.travel) * ratio))),
                     QImage::Format_ARGB32_Premultiplied);
        shape.setDevicePixelRatio(ratio);
        shape.fill(Qt::transparent);
        QPainter shapePainter(&shape);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        shapePainter.fillPath(tarrowRoundedRect(QRectF(0, 0, metrics_.keyWidth, metrics_.keyHeight + metrics_.travel), radius),
                              withOpacity(Qt::black, 0.35));
        shapePainter.end();
        keyShadow_ = TarrowBlurModifier{keycapShadowBlur / 2}.applied(shape);
    }
    const double spread = TarrowBlurModifier{keycapShadowBlur / 2}.spread(keyShadow_.devicePixelRatio());
    painter.drawImage(topLeft + QPointF(-spread, keycapShadowDrop - spread), keyShadow_);

    const QRectF base(topLeft + QPointF(0, metrics_.travel), keySize);
    painter.fillPath(tarrowRoundedRect(base, radius), withOpacity(OnboardingPalette::canvas, 0.85));

    // With a travel of 4, the face sits 0 down at rest, 2 at half press and 4 when fully pressed,
    // where it covers the base exactly.
    const QRectF face(topLeft + QPointF(0, metrics_.travel * press_.presentedValue()), keySize);
    const QPainterPath faceShape = tarrowRoundedRect(face, radius);
    painter.fillPath(faceShape, OnboardingPalette::raised);
    QLinearGradient sheen(face.topLeft(), face.bottomLeft());
    sheen.setColorAt(0, withOpacity(Qt::white, 0.16));
    sheen.setColorAt(1, withOpacity(Qt::white, 0.04));
    painter.fillPath(faceShape, sheen);
    QLinearGradient edge(face.topLeft(), face.bottomLeft());
    edge.setColorAt(0, withOpacity(Qt::white, 0.22));
    edge.setColorAt(1, withOpacity(Qt::white, 0.03));
    painter.setPen(QPen(QBrush(edge), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards keeps the one-pixel outline inside the face, and the radius shrinks by
    // the same half to stay parallel.
    painter.drawPath(tarrowRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    painter.setFont(keyFont());
    painter.setPen(OnboardingPalette::primary);
    painter.drawText(face, Qt::AlignCenter, symbol);
}

void DoubleCopyKeycaps::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double keysWidth = 2 * metrics_.keyWidth + keycapSpacing;
    const double left = (width() - keysWidth) / 2;
    paintKey(painter, QPointF(left, 0), QStringLiteral("Ctrl"));
    paintKey(painter, QPointF(left + metrics_.keyWidth + keycapSpacing, 0), QStringLiteral("C"));

    const QFontMetricsF metrics(counterFont());
    const QRectF counter(0, metrics_.keyHeight + metrics_.travel + keycapCounterSpacing, width(),
                         metrics.height() * 1.1);
    painter.save();
    // Moving the origin to the counter's centre and back makes the scale grow it evenly, not away
    // from the top left corner.
    painter.translate(counter.center());
    const double scale = counterScale_.presentedValue();
    painter.scale(scale, scale);
    painter.translate(-counter.center());
    painter.setFont(counterFont());
    painter.setPen(mixedColor(OnboardingPalette::secondary, OnboardingPalette::accent, emphasis_.presentedValue()));
    painter.drawText(counter, Qt::AlignCenter, counterText());
    painter.restore();
}
