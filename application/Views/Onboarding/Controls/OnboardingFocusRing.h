#pragma once

#include <QRectF>

class QPainter;

// The ring the setup window's own controls draw while they have keyboard focus: 2 points of
// the accent just outside the control's rounded shape, faded by `amount` as the focus comes and
// goes.
namespace OnboardingFocusRing {

void paint(QPainter& painter, const QRectF& bounds, double cornerRadius, double amount = 1);

} // namespace OnboardingFocusRing
