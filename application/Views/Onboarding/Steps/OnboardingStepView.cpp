#include "Views/Onboarding/Steps/OnboardingStepView.h"

QWidget* OnboardingStepView::firstFocus() const
{
    for (QWidget* child : findChildren<QWidget*>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(this) && child->isEnabled()) {
            return child;
        }
    }
    return nullptr;
}
