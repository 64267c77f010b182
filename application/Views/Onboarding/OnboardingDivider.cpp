/*
 * Makes a one-pixel-high line by letting the frame fill its background with the border colour.
 */
#include "Views/Onboarding/OnboardingDivider.h"

#include "Views/Onboarding/OnboardingPalette.h"

OnboardingDivider::OnboardingDivider(QWidget* parent) : QFrame(parent)
{
    setFixedHeight(1);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, OnboardingPalette::border);
    setPalette(colours);
}
