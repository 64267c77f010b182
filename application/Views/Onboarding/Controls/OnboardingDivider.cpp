#include "Views/Onboarding/Controls/OnboardingDivider.h"

#include "DesignSystem/OrvaneAccessibleView.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"

OnboardingDivider::OnboardingDivider(QWidget* parent) : QFrame(parent)
{
    setFixedHeight(1);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, OnboardingPalette::border);
    setPalette(colours);
    OrvaneAccessibleView::hideFromScreenReaders(this);
}
