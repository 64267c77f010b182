/*
 * Sets up a label for short captions: plain text in a 13-pixel demi-bold font, coloured through
 * the label's own palette.
 */
#include "Views/Onboarding/OnboardingCaption.h"

#include "TarrowKit/App/TarrowFontSpec.h"
#include "Views/Onboarding/OnboardingPalette.h"

OnboardingCaption::OnboardingCaption(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setFont(TarrowFontSpec{.pixelSize = 13, .weight = QFont::DemiBold}.font());
    QPalette own = palette();
    own.setColor(QPalette::WindowText, OnboardingPalette::primary);
    setPalette(own);
}
