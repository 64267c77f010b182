#include "Views/Onboarding/Controls/OnboardingFocusRing.h"

#include "TarrowKit/TarrowPainting.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

void OnboardingFocusRing::paint(QPainter& painter, const QRectF& bounds, double cornerRadius, double amount,
                                const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(color, 0.9 * amount), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tarrowRoundedRect(bounds.adjusted(1, 1, -1, -1), cornerRadius, TarrowCornerStyle::circular));
    painter.restore();
}
