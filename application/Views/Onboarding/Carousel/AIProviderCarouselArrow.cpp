#include "Views/Onboarding/Carousel/AIProviderCarouselArrow.h"

#include "TarrowKit/App/TarrowFontSpec.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Onboarding/Controls/OnboardingFocusRing.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QPainter>
#include <QPainterPath>

AIProviderCarouselArrow::AIProviderCarouselArrow(Direction direction, TarrowFrameClock& frameClock, QWidget* parent)
    : TarrowEnvironmentButton(parent), direction_(direction)
{
    OrvaneSymbolPaths::registerAll();
    setFixedSize(24, 20);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(direction == Direction::previous ? QStringLiteral("Previous provider")
                                                       : QStringLiteral("Next provider"));
    easeInteraction(frameClock, OnboardingMotion::feedback);
}

void AIProviderCarouselArrow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double hover = isEnabled() ? hoverAmount() : 0;
    const QPainterPath box = tarrowRoundedRect(QRectF(rect()), 6);
    if (hover > 0) {
        painter.fillPath(box, withOpacity(OnboardingPalette::primary, 0.07 * hover));
    }
    QColor foreground = withOpacity(OnboardingPalette::primary, 0.13);
    if (isEnabled()) {
        foreground = mixedColor(OnboardingPalette::secondary, OnboardingPalette::primary, hover);
    }
    const TarrowFontSpec& font = OnboardingTypography::carouselArrow;
    TarrowSymbolImage::paint(painter, direction_ == Direction::previous ? "chevron.left" : "chevron.right",
                             QRectF(rect()).center(), font, foreground);
    if (const double focus = focusAmount(); focus > 0) {
        OnboardingFocusRing::paint(painter, QRectF(rect()), 6, focus);
    }
}
