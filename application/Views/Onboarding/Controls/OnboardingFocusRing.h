#pragma once

#include "Views/Onboarding/Style/OnboardingPalette.h"

#include <QColor>
#include <QRectF>

class QPainter;

// The ring the setup window's own controls draw while they have keyboard focus: 2 points of
// the accent (or of `color`, where the accent already marks a choice) just inside `bounds`,
// faded by `amount` as the focus comes and goes.
namespace OnboardingFocusRing {

void paint(QPainter& painter, const QRectF& bounds, double cornerRadius, double amount = 1,
           const QColor& color = OnboardingPalette::accent);

} // namespace OnboardingFocusRing
