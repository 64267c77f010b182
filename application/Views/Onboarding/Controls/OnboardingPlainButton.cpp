/*
 * Draws a text button whose look changes only with keyboard focus. The base class eases the focus
 * amount on the frame clock given to the constructor, and each paint reads it. Measuring and
 * painting take their room from the same margins, so the title fits at the size the button asks
 * for.
 */
#include "Views/Onboarding/Controls/OnboardingPlainButton.h"

#include "Views/Onboarding/Controls/OnboardingFocusRing.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

const TarrowFontSpec& plainTitleFont = OnboardingTypography::caption;
constexpr double plainRingCornerRadius = 7;

} // namespace

OnboardingPlainButton::OnboardingPlainButton(QString title, TarrowFrameClock& frameClock, QWidget* parent)
    : TarrowEnvironmentButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    easeInteraction(frameClock, OnboardingMotion::feedback);
}

QSize OnboardingPlainButton::sizeHint() const
{
    // A title 61.2 wide rounds up to 62 and gives 62 + 8 + 8 = 78.
    const QFontMetricsF metrics(plainTitleFont.font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + padding.left() + padding.right(),
            static_cast<int>(std::ceil(metrics.height())) + padding.top() + padding.bottom()};
}

void OnboardingPlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The ring comes first, so the title is drawn over it.
    if (const double focus = focusAmount(); focus > 0) {
        OnboardingFocusRing::paint(painter, QRectF(rect()), plainRingCornerRadius, focus);
    }
    painter.setFont(plainTitleFont.font());
    painter.setPen(OnboardingPalette::tertiary);
    painter.drawText(QRectF(rect()).marginsRemoved(QMarginsF(padding)), Qt::AlignCenter, text());
}
