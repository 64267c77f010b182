/*
 * Draws a small chevron button whose tint fades with the pointer. Pointer and enabled-state events
 * set a target for one animated hover value, each change of that value asks for a repaint, and
 * painting reads the value as it stands then. Whether the pointer is inside is remembered apart
 * from the tint, because a disabled button shows none.
 */
#include "Views/Onboarding/AIProviderCarouselArrow.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Onboarding/OnboardingFocusRing.h"
#include "Views/Onboarding/OnboardingMotion.h"
#include "Views/Onboarding/OnboardingPalette.h"
#include "Views/Onboarding/OnboardingTypography.h"

#include <QPainter>
#include <QPainterPath>

AIProviderCarouselArrow::AIProviderCarouselArrow(Direction direction, TarrowFrameClock& frameClock, QWidget* parent)
    : QAbstractButton(parent), direction_(direction), hover_(frameClock, 0.0)
{
    OrvaneSymbolPaths::registerAll();
    setFixedSize(24, 20);
    // Focus comes by Tab and not by a click, so clicking does not bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(direction == Direction::previous ? QStringLiteral("Previous provider")
                                                       : QStringLiteral("Next provider"));
    hover_.setOnChange([this](const double&) { update(); });
}

void AIProviderCarouselArrow::setHovered(bool hovered)
{
    // Being disabled overrides the pointer, so callers can pass the plain pointer state.
    const bool shown = hovered && isEnabled();
    const auto animation = TarrowMotionPreference::shared().reduceMotion() ? std::nullopt
                                                                             : std::optional(OnboardingMotion::feedback);
    hover_.set(shown ? 1.0 : 0.0, animation);
}

void AIProviderCarouselArrow::enterEvent(QEnterEvent* event)
{
    pointerInside_ = true;
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void AIProviderCarouselArrow::leaveEvent(QEvent* event)
{
    pointerInside_ = false;
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void AIProviderCarouselArrow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The pointer may rest on the button while it is enabled or disabled, with no new enter
        // event to follow; applying the remembered state again brings the tint back or removes it.
        setHovered(pointerInside_);
    }
    QAbstractButton::changeEvent(event);
}

void AIProviderCarouselArrow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double hover = hover_.presentedValue();
    const QPainterPath box = tarrowRoundedRect(QRectF(rect()), 6);
    if (hover > 0) {
        // The fill follows the fade: halfway, at 0.5, its opacity is 0.035.
        painter.fillPath(box, withOpacity(OnboardingPalette::primary, 0.07 * hover));
    }
    // This faint colour stays for a disabled button, whatever is left of a hover fade.
    QColor foreground = withOpacity(OnboardingPalette::primary, 0.13);
    if (isEnabled()) {
        foreground = mixedColor(OnboardingPalette::secondary, OnboardingPalette::primary, hover);
    }
    const TarrowFontSpec& font = OnboardingTypography::carouselArrow;
    TarrowSymbolImage::paint(painter, direction_ == Direction::previous ? "chevron.left" : "chevron.right",
                             QRectF(rect()).center(), font, foreground);
    // Drawn last so that the ring lies over the fill and the chevron.
    if (hasFocus()) {
        OnboardingFocusRing::paint(painter, QRectF(rect()), 6);
    }
}
