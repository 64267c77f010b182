#include "Views/Onboarding/Controls/OnboardingCloseButton.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QPainter>

OnboardingCloseButton::OnboardingCloseButton(TarrowFrameClock& frameClock, QWidget* parent)
    : TarrowEnvironmentButton(parent)
{
    OrvaneSymbolPaths::registerAll();
    setFixedSize(diameter, diameter);
    setToolTip(QStringLiteral("Close setup"));
    setAccessibleName(QStringLiteral("Close setup"));
    easeInteraction(frameClock, OnboardingMotion::feedback);
}

bool OnboardingCloseButton::hitButton(const QPoint& position) const
{
    const QPointF offset = QPointF(position) - QRectF(rect()).center();
    return offset.x() * offset.x() + offset.y() * offset.y() <= diameter * diameter / 4.0;
}

void OnboardingCloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double hover = hoverAmount();
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(OnboardingPalette::border, 1));
    painter.setBrush(mixedColor(withOpacity(OnboardingPalette::primary, 0.055), OnboardingPalette::raised, hover));
    painter.drawEllipse(circle);
    const TarrowFontSpec& crossFont = OnboardingTypography::glyph;
    TarrowSymbolImage::paint(painter, "xmark", circle.center(), crossFont,
                             mixedColor(OnboardingPalette::secondary, OnboardingPalette::primary, hover));
    if (const double focus = focusAmount(); focus > 0) {
        painter.setPen(QPen(withOpacity(OnboardingPalette::primary, 0.85 * focus), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}
