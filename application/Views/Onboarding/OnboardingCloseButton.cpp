/*
 * Paints a round button whose fill and cross brighten together as one hover value moves from 0 to
 * 1. Entering and leaving only set that value's target, and each change of it repaints.
 */
#include "Views/Onboarding/OnboardingCloseButton.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Onboarding/OnboardingMotion.h"
#include "Views/Onboarding/OnboardingPalette.h"
#include "Views/Onboarding/OnboardingTypography.h"

#include <QPainter>

OnboardingCloseButton::OnboardingCloseButton(TarrowFrameClock& frameClock, QWidget* parent)
    : QAbstractButton(parent), hover_(frameClock, 0.0)
{
    OrvaneSymbolPaths::registerAll();
    setFixedSize(diameter, diameter);
    // Focus comes by Tab and not by a mouse click, so clicking does not bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Close setup"));
    setAccessibleName(QStringLiteral("Close setup"));
    hover_.setOnChange([this](const double&) { update(); });
}

// Limits clicks to the circle by comparing squared distances with 30 * 30 / 4 = 225. The corner
// (0, 0) is 15 away on both axes, 450, and misses; (15, 1) gives 196 and hits.
bool OnboardingCloseButton::hitButton(const QPoint& position) const
{
    const QPointF offset = QPointF(position) - QRectF(rect()).center();
    return offset.x() * offset.x() + offset.y() * offset.y() <= diameter * diameter / 4.0;
}

void OnboardingCloseButton::enterEvent(QEnterEvent* event)
{
    hover_.set(1, OnboardingMotion::feedbackUnlessReduced());
    QAbstractButton::enterEvent(event);
}

void OnboardingCloseButton::leaveEvent(QEvent* event)
{
    hover_.set(0, OnboardingMotion::feedbackUnlessReduced());
    QAbstractButton::leaveEvent(event);
}

void OnboardingCloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double hover = hover_.presentedValue();
    // Half a pixel inwards keeps the one-pixel border from being cut off at the widget's edge.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(OnboardingPalette::border, 1));
    painter.setBrush(mixedColor(withOpacity(OnboardingPalette::primary, 0.055), OnboardingPalette::raised, hover));
    painter.drawEllipse(circle);
    const TarrowFontSpec& crossFont = OnboardingTypography::glyph;
    TarrowSymbolImage::paint(painter, "xmark", circle.center(), crossFont,
                             mixedColor(OnboardingPalette::secondary, OnboardingPalette::primary, hover));
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(OnboardingPalette::primary, 0.85), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}
