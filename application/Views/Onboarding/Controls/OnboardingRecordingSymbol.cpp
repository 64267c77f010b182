/*
 * Pulses a symbol by chaining fades for as long as it is shown. Showing starts the first fall, and
 * each finished fade starts the opposite one, with dimmed_ remembering the direction of the last.
 * Hiding breaks the chain and puts the opacity back to 1. The symbol is rendered once into a
 * pixmap, and the pulse changes only the opacity it is drawn with.
 */
#include "Views/Onboarding/Controls/OnboardingRecordingSymbol.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace {

// A fall and a rise of 0.5 seconds each make a full pulse of one second.
const TarrowAnimation recordingPulseAnimation =
    TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeInOut, OnboardingRecordingSymbol::halfPulseSeconds);

} // namespace

OnboardingRecordingSymbol::OnboardingRecordingSymbol(std::string symbol, double pointSize, QColor color,
                                                     QFont::Weight weight, TarrowFrameClock& frameClock,
                                                     QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), pointSize_(pointSize), color_(color), weight_(weight),
      opacity_(frameClock, 1.0)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    opacity_.setOnChange([this](const double&) { update(); });
    // Each fall ends where the next rise begins, without a pause.
    opacity_.setOnFinished([this] {
        if (pulsing_) {
            fadeTowards(!dimmed_);
        }
    });
}

QSize OnboardingRecordingSymbol::sizeHint() const
{
    const int edge = static_cast<int>(std::ceil(pointSize_));
    return {edge, edge};
}

void OnboardingRecordingSymbol::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A further show event without a hide between them must not restart a running pulse.
    if (!pulsing_) {
        pulsing_ = true;
        fadeTowards(true);
    }
}

void OnboardingRecordingSymbol::hideEvent(QHideEvent* event)
{
    // Cleared before the opacity is set, so that a finish reported by that jump cannot start
    // another fade.
    pulsing_ = false;
    dimmed_ = false;
    opacity_.set(1.0, std::nullopt);
    QWidget::hideEvent(event);
}

void OnboardingRecordingSymbol::fadeTowards(bool dimmed)
{
    dimmed_ = dimmed;
    opacity_.set(dimmed ? dimmedOpacity : 1.0, recordingPulseAnimation);
}

void OnboardingRecordingSymbol::paintEvent(QPaintEvent*)
{
    // Rendered at the first paint, and again when the widget moves to a screen with another pixel
    // ratio, where the old picture would be blurred.
    if (picture_.isNull() || !qFuzzyCompare(picture_.devicePixelRatio(), devicePixelRatioF())) {
        picture_ = TarrowSymbolImage::image(symbol_, pointSize_, color_, TarrowSymbolImage::weightFor(weight_),
                                            devicePixelRatioF());
    }
    QPainter painter(this);
    painter.setOpacity(opacity_.presentedValue());
    // From pixels to points: 48 pixels at a ratio of 2 are 24 points.
    const QSizeF size = QSizeF(picture_.size()) / picture_.devicePixelRatio();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), picture_);
}
