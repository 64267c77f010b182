#include "Views/Onboarding/Carousel/AIProviderCarouselDot.h"

#include "TarrowKit/TarrowPainting.h"
#include "Views/Onboarding/Controls/OnboardingFocusRing.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"

#include <QPainter>

#include <cmath>

AIProviderCarouselDot::AIProviderCarouselDot(AIConnectionOption option, bool current, TarrowFrameClock& frameClock,
                                             QWidget* parent)
    : TarrowEnvironmentButton(parent), option_(option), current_(frameClock, current ? 1.0 : 0.0)
{
    speakSelectionAsChoice();
    setAccessibleSelected(current);
    setCursor(Qt::PointingHandCursor);
    easeInteraction(frameClock, OnboardingMotion::feedback);
    const auto name = displayName(option);
    setAccessibleName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    current_.setOnChange([this](const double&) {
        if (onResize_) {
            onResize_();
        }
        update();
    });
}

void AIProviderCarouselDot::setCurrent(bool current, bool animated)
{
    setAccessibleSelected(current);
    current_.set(current ? 1.0 : 0.0, animated ? std::optional(OnboardingMotion::feedback) : std::nullopt);
}

double AIProviderCarouselDot::capsuleWidth() const
{
    return 4 + 12 * std::clamp(current_.presentedValue(), 0.0, 1.0);
}

QSize AIProviderCarouselDot::sizeHint() const
{
    return QSize(static_cast<int>(std::ceil(capsuleWidth() + 2 * hitMargin)), static_cast<int>(4 + 2 * hitMargin));
}

void AIProviderCarouselDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double amount = std::clamp(current_.presentedValue(), 0.0, 1.0);
    const QRectF capsule(hitMargin, hitMargin, capsuleWidth(), 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(OnboardingPalette::primary, 0.16 + (0.82 - 0.16) * amount));
    painter.drawPath(tarrowRoundedRect(capsule, 2));
    if (const double focus = focusAmount(); focus > 0) {
        OnboardingFocusRing::paint(painter, QRectF(rect()), 7, focus);
    }
}
