/*
 * Paints two keycaps with a counter and, while the widget is shown, runs a coroutine that presses
 * them over and over. showEvent starts that loop; hideEvent and the destructor cancel its token.
 * The loop changes the widget only through setPressed and setPressCount, which give new targets to
 * animated values; their callbacks ask for repaints, and paintEvent draws what the values present
 * at that moment. The key pictures are rendered once per pixel ratio and then only moved. Since
 * the widget can disappear during a pause, the loop holds it by QPointer and goes on only when
 * wait returns true.
 */
#include "Views/Onboarding/Controls/DoubleCopyKeycaps.h"

#include "DesignSystem/OrvaneRollingDigits.h"
#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/TarrowPainting.h"
#include "TarrowSurface/TarrowBlurModifier.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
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

// previousCounterText_ can call counterText() here because pressCount_ is declared earlier and is
// already 0, so it begins as "× 2".
DoubleCopyKeycaps::DoubleCopyKeycaps(Clock& clock, TarrowFrameClock& frameClock, Metrics metrics, QWidget* parent)
    : QWidget(parent), clock_(clock), metrics_(metrics), press_(frameClock, 0.0), emphasis_(frameClock, 0.0),
      counterScale_(frameClock, 1.0), counterChange_(frameClock, 1.0), previousCounterText_(counterText())
{
    OrvaneAccessibleView::installFactory();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    press_.setOnChange([this](const double&) {
        // The faces are moved by whole device pixels: a frame that moves them less paints nothing.
        if (faceDrop() != paintedFaceDrop_) {
            // Covers both faces over their full travel, 106 × 47 points with the default metrics.
            // The shadow around them does not move and needs no repaint.
            update(QRectF(keysLeft(), 0, 2 * metrics_.keyWidth + keycapSpacing, metrics_.keyHeight + metrics_.travel)
                       .toAlignedRect());
        }
    });
    for (auto* value : {&emphasis_, &counterScale_, &counterChange_}) {
        value->setOnChange([this](const double&) { update(counterRect().toAlignedRect()); });
    }
}

DoubleCopyKeycaps::~DoubleCopyKeycaps()
{
    // Runs while the members still exist, as stopLoop also sets press_. The coroutine keeps its
    // own token and finds it cancelled.
    stopLoop();
}

// A count of 0 also reads "× 2", so going from 2 to rest leaves the text as it is.
QString DoubleCopyKeycaps::counterText() const
{
    return pressCount_ == 1 ? QStringLiteral("× 1") : QStringLiteral("× 2");
}

QFont DoubleCopyKeycaps::keyFont() const
{
    return OnboardingTypography::keycapLabel(metrics_.symbolSize).font();
}

QFont DoubleCopyKeycaps::counterFont() const
{
    return OnboardingTypography::keycapLabel(metrics_.counterSize).font();
}

QSize DoubleCopyKeycaps::sizeHint() const
{
    // With the default metrics the width is 2 × 48 + 10 + 2 × 5 = 116. The factor 1.1 in the
    // height matches the counter's largest scale.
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

void DoubleCopyKeycaps::startLoop()
{
    // Ends a loop that is still running, so a second show event cannot leave two of them pressing
    // the keys.
    stopLoop();
    // Reduced motion is read once, as the loop would start.
    if (TarrowMotionPreference::shared().reduceMotion()) {
        return;
    }
    // Each loop gets a token of its own, so cancelling an earlier one does not touch it.
    loop_ = CancellationToken();
    // runPressLoop is static and takes its arguments by value, so the coroutine holds its own
    // copies after this lambda is gone.
    startDetached([view = QPointer<DoubleCopyKeycaps>(this), token = *loop_] { return runPressLoop(view, token); });
}

void DoubleCopyKeycaps::stopLoop()
{
    // The exchange empties loop_ first, so a repeated call does nothing and isLooping() is false
    // from here on.
    if (auto loop = std::exchange(loop_, std::nullopt)) {
        loop->cancel();
        // A press cut short does not leave a key down for the next showing.
        setPressed(false);
    }
}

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
    const QString before = counterText();
    pressCount_ = count;
    // Compares texts, not counts: 0 to 1 and 1 to 2 roll the digit, while 2 to 0 changes only
    // colour and size.
    if (counterText() != before) {
        previousCounterText_ = before;
        // Jumps back to 0 first, so the roll starts from the beginning even if the last one has
        // not finished.
        counterChange_.set(0.0, std::nullopt);
        counterChange_.set(1.0, animation);
    }
    // The accent colour stays on for both counts and fades only at rest; the larger size belongs
    // to the count of 2 alone.
    emphasis_.set(count == 0 ? 0.0 : 1.0, animation);
    counterScale_.set(count == 2 ? 1.1 : 1.0, animation);
    update(counterRect().toAlignedRect());
}

// The check comes before and after the sleep, because the view can vanish or the token be
// cancelled during it. Only cancellation is turned into false; another exception passes on to the
// caller.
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
    co_return view && !token.isCancelled();
}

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
            // The count goes up as the keys are released, not as they go down.
            view->setPressCount(count, keycapReleaseAnimation);
            if (!co_await wait(view, afterReleaseTime, token)) {
                co_return;
            }
            if (count == 1 && !co_await wait(view, betweenPressesTime, token)) {
                co_return;
            }
        }
        if (!co_await wait(view, heldResultTime, token)) {
            co_return;
        }
        // Drops the emphasis and the extra size while the text stays "× 2".
        view->setPressCount(0, keycapRestAnimation);
        if (!co_await wait(view, restTime, token)) {
            co_return;
        }
    }
}

namespace {

QImage blankPicture(QSizeF size, double ratio)
{
    QImage picture(
        QSize(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio))),
        QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    return picture;
}

} // namespace

// At the hinted width of 116 this gives 5, the room left for the shadow. It can be a fraction,
// which paintEvent rounds to device pixels.
double DoubleCopyKeycaps::keysLeft() const
{
    return (width() - (2 * metrics_.keyWidth + keycapSpacing)) / 2;
}

QRectF DoubleCopyKeycaps::counterRect() const
{
    const QFontMetricsF metrics(counterFont());
    // The same line rectangle as in paintEvent, and the two have to stay in step. Scaling by 1.1
    // about the centre adds 5% of the height at each end, so the 10% added below covers it.
    const QRectF counter(0, metrics_.keyHeight + metrics_.travel + keycapCounterSpacing, width(),
                         metrics.height() * 1.1);
    // Room for the emphasised, larger counter.
    return counter.adjusted(0, -0.1 * counter.height(), 0, 0.1 * counter.height());
}

double DoubleCopyKeycaps::faceDrop() const
{
    const double ratio = devicePixelRatioF();
    return std::round(metrics_.travel * press_.presentedValue() * ratio) / ratio;
}

void DoubleCopyKeycaps::renderKeyPictures()
{
    const double ratio = devicePixelRatioF();
    const double radius = cornerRadius();
    const QSizeF keySize(metrics_.keyWidth, metrics_.keyHeight);
    const TarrowBlurModifier blur{keycapShadowBlur / 2};
    const double spread = blur.spread(ratio);

    QImage shape = blankPicture(QSizeF(metrics_.keyWidth, metrics_.keyHeight + metrics_.travel), ratio);
    {
        // The block ends this painter before the blur reads the image.
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(
            tarrowRoundedRect(QRectF(0, 0, metrics_.keyWidth, metrics_.keyHeight + metrics_.travel), radius),
            withOpacity(Qt::black, 0.35));
    }
    const QImage shadow = blur.applied(shape);

    // The base's picture starts `spread` left of and above the key.
    keyBase_ = blankPicture(
        QSizeF(metrics_.keyWidth + 2 * spread, metrics_.keyHeight + metrics_.travel + 2 * spread + keycapShadowDrop),
        ratio);
    {
        QPainter painter(&keyBase_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(QPointF(0, keycapShadowDrop), shadow);
        // The base sits one travel lower than the raised face, so with the default metrics 3
        // points of it show below. A face pressed by the full travel covers it exactly.
        painter.fillPath(tarrowRoundedRect(QRectF(QPointF(spread, spread + metrics_.travel), keySize), radius),
                         withOpacity(OnboardingPalette::canvas, 0.85));
    }

    const auto face = [&](const QString& symbol) {
        QImage picture = blankPicture(keySize, ratio);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF bounds(QPointF(0, 0), keySize);
        const QPainterPath faceShape = tarrowRoundedRect(bounds, radius);
        painter.fillPath(faceShape, OnboardingPalette::raised);
        QLinearGradient sheen(bounds.topLeft(), bounds.bottomLeft());
        sheen.setColorAt(0, withOpacity(Qt::white, 0.16));
        sheen.setColorAt(1, withOpacity(Qt::white, 0.04));
        painter.fillPath(faceShape, sheen);
        QLinearGradient edge(bounds.topLeft(), bounds.bottomLeft());
        edge.setColorAt(0, withOpacity(Qt::white, 0.22));
        edge.setColorAt(1, withOpacity(Qt::white, 0.03));
        painter.setPen(QPen(QBrush(edge), 1));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width so that the whole line falls inside the picture; the
        // radius shrinks equally to keep the corners parallel.
        painter.drawPath(tarrowRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
        painter.setFont(keyFont());
        painter.setPen(OnboardingPalette::primary);
        painter.drawText(bounds, Qt::AlignCenter, symbol);
        return picture;
    };
    ctrlFace_ = face(QStringLiteral("Ctrl"));
    cFace_ = face(QStringLiteral("C"));
}

void DoubleCopyKeycaps::paintEvent(QPaintEvent*)
{
    // Rendered at the first paint and again after a move to a screen with another pixel ratio.
    if (keyBase_.isNull() || !qFuzzyCompare(keyBase_.devicePixelRatio(), devicePixelRatioF())) {
        renderKeyPictures();
    }
    QPainter painter(this);
    // Has to use the same blur as renderKeyPictures, or the base would be offset from its face.
    const double spread = TarrowBlurModifier{keycapShadowBlur / 2}.spread(keyBase_.devicePixelRatio());
    // Remembered so that the press_ callback can skip frames that would not move the faces.
    paintedFaceDrop_ = faceDrop();
    const double keys = keysLeft();
    const double ratio = keyBase_.devicePixelRatio();
    // Whole device pixels keep the stored pictures from being resampled: 5.3 points at a ratio of
    // 1.5 are 7.95 pixels, so the key goes to pixel 8.
    const auto onPixels = [ratio](double x) { return std::round(x * ratio) / ratio; };
    for (const auto& [keyLeft, face] : {std::pair(onPixels(keys), &ctrlFace_),
                                        std::pair(onPixels(keys + metrics_.keyWidth + keycapSpacing), &cFace_)}) {
        // The picture begins `spread` outside the key, so it is drawn that much further left and
        // up. The face comes second, on top of the base.
        painter.drawImage(QPointF(keyLeft - spread, -spread), keyBase_);
        painter.drawImage(QPointF(keyLeft, paintedFaceDrop_), *face);
    }

    const QRectF counter(0, metrics_.keyHeight + metrics_.travel + keycapCounterSpacing, width(),
                         QFontMetricsF(counterFont()).height() * 1.1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Moving to the centre, scaling and moving back makes the counter grow evenly around its
    // middle.
    painter.translate(counter.center());
    const double scale = counterScale_.presentedValue();
    painter.scale(scale, scale);
    painter.translate(-counter.center());
    painter.setFont(counterFont());
    painter.setPen(mixedColor(OnboardingPalette::secondary, OnboardingPalette::accent, emphasis_.presentedValue()));
    const QFontMetricsF metrics(counterFont());
    // Centres the text line in the taller rectangle: a font height of 20 in a rectangle of 22
    // leaves 1 point above.
    const double baseline = counter.top() + (counter.height() - metrics.height()) / 2 + metrics.ascent();
    // The digits roll within the counter's line.
    painter.setClipRect(counter);
    // The clip was set after the scaling, so it grows with the counter.
    OrvaneRollingDigits::paintRolling(painter, metrics, counter.center().x(), baseline, previousCounterText_,
                                      counterText(), counterChange_.presentedValue());
}
