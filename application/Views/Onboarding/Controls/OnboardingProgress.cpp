/*
 * Draws a step counter and a row of capsules, and describes both to screen readers as one text.
 * Two values follow the step: current_ changes at once and drives the counter, the spoken name and
 * the size, while position_ eases after it and drives only the painted capsules. segments() turns
 * either of them into widths and colours, so measuring and painting share one rule.
 */
#include "Views/Onboarding/Controls/OnboardingProgress.h"

#include "TarrowKit/TarrowPainting.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const TarrowFontSpec& progressCounterFont = OnboardingTypography::progressCounter;
constexpr double restingSegmentWidth = 18;
constexpr double currentSegmentWidth = 34;

} // namespace

OnboardingProgress::OnboardingProgress(int current, int total, TarrowFrameClock& frameClock, QWidget* parent)
    : QWidget(parent), current_(current), total_(std::max(0, total)), position_(frameClock, current)
{
    OrvaneAccessibleView::installFactory();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    position_.setOnChange([this](const double&) { update(); });
}

void OnboardingProgress::setCurrent(int current)
{
    if (current_ == current) {
        return;
    }
    current_ = current;
    position_.set(current, OnboardingMotion::feedbackUnlessReduced());
    // The counter can change its width, as when 9 becomes 10.
    updateGeometry();
    // The counter reads current_, not the easing position, so it needs a repaint of its own.
    update();
    // The name is built from current_, so this must come after the assignment above.
    OrvaneAccessibleView::notifyNameChanged(this);
}

QString OnboardingProgress::counterText() const
{
    return QStringLiteral("%1 / %2").arg(current_ + 1).arg(total_);
}

QString OnboardingProgress::accessibleName() const
{
    if (isHidden()) {
        return {};
    }
    return QStringLiteral("Setup step %1 of %2").arg(current_ + 1).arg(total_);
}

// At position 1.25, step 1 has a currentness of 0.75 and a width of 18 + 16 * 0.75 = 30, and step
// 2 has 0.25 and 22. Together that is 52, the same as 34 + 18 at rest, so the row keeps its length
// while it slides from one step to the next.
std::vector<OnboardingProgress::Segment> OnboardingProgress::segments(double position, int total)
{
    std::vector<Segment> result;
    for (int i = 0; i < total; ++i) {
        // 1 on the current step, falling to 0 one step away.
        const double currentness = std::clamp(1 - std::abs(position - i), 0.0, 1.0);
        // The resting colour switches where `position` equals i. Currentness is 1 there, so the
        // accent hides the jump.
        const QColor resting =
            i < position ? withOpacity(OnboardingPalette::accent, 0.4) : withOpacity(OnboardingPalette::primary, 0.1);
        result.push_back({restingSegmentWidth + (currentSegmentWidth - restingSegmentWidth) * currentness,
                          mixedColor(resting, OnboardingPalette::accent, currentness)});
    }
    return result;
}

// accessibleName() is empty while the widget is hidden, so showing and hiding change the name too.
void OnboardingProgress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    OrvaneAccessibleView::notifyNameChanged(this);
}

void OnboardingProgress::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    OrvaneAccessibleView::notifyNameChanged(this);
}

QSize OnboardingProgress::sizeHint() const
{
    const double counter = QFontMetricsF(progressCounterFont.font()).horizontalAdvance(counterText());
    double bar = 0;
    for (const Segment& segment : segments(current_, total_)) {
        bar += segment.width;
    }
    // Four steps with one of them current give 34 + 3 * 18 + 3 * 5 = 103. With no steps the
    // counter stands alone, without its spacing.
    bar += segmentSpacing * std::max(0, total_ - 1);
    const double width = counter + (total_ > 0 ? counterSpacing + bar : 0);
    return QSize(static_cast<int>(std::ceil(width)) + 2, QFontMetricsF(progressCounterFont.font()).height() + 2);
}

void OnboardingProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto all = segments(position_.presentedValue(), total_);
    double bar = segmentSpacing * std::max(0, total_ - 1);
    for (const Segment& segment : all) {
        bar += segment.width;
    }
    const QFontMetricsF metrics(progressCounterFont.font());
    const double counter = metrics.horizontalAdvance(counterText());
    const double contentWidth = counter + (total_ > 0 ? counterSpacing + bar : 0);
    // The sum repeats the one in sizeHint(), so at that size the row fits with 1 point or a little
    // more on each side.
    double x = (width() - contentWidth) / 2;
    painter.setFont(progressCounterFont.font());
    painter.setPen(OnboardingPalette::tertiary);
    painter.drawText(QRectF(x, 0, counter + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, counterText());
    x += counter + counterSpacing;
    const double y = height() / 2.0 - segmentHeight / 2;
    for (const Segment& segment : all) {
        painter.fillPath(tarrowRoundedRect(QRectF(x, y, segment.width, segmentHeight), segmentHeight / 2),
                         segment.fill);
        x += segment.width + segmentSpacing;
    }
}
