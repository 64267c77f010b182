#include "Views/Onboarding/Controls/OnboardingCaption.h"

#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

OnboardingCaption::OnboardingCaption(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setFont(OnboardingTypography::headline.font());
    QPalette own = palette();
    own.setColor(QPalette::WindowText, OnboardingPalette::primary);
    setPalette(own);
}
