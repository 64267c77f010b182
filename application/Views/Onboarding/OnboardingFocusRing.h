#pragma once

#include <QRectF>

class QPainter;

// The ring the setup window's own controls draw while they have keyboard focus: 2 points of
// the accent just outside the control's rounded shape.
namespace OnboardingFocusRing {

void paint(QPainter& painter, const QRectF& bounds, double cornerRadius);

} // namespace OnboardingFocusRing
