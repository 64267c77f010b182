#include "Views/Onboarding/OnboardingFocusRing.h"

#include "Views/Onboarding/OnboardingPalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

void OnboardingFocusRing::paint(QPainter& painter, const QRectF& bounds, double cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(OnboardingPalette::withOpacity(OnboardingPalette::accent, 0.9), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
    painter.restore();
}
