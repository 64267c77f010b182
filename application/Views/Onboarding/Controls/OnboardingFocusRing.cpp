#include "Views/Onboarding/Controls/OnboardingFocusRing.h"

#include "TarrowKit/TarrowPainting.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

void OnboardingFocusRing::paint(QPainter& painter, const QRectF& bounds, double cornerRadius, double amount)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(OnboardingPalette::accent, 0.9 * amount), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tarrowRoundedRect(bounds.adjusted(1, 1, -1, -1), cornerRadius, TarrowCornerStyle::circular));
    painter.restore();
}
