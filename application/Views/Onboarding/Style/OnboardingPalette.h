#pragma once

#include <QColor>

// The setup window's own colours: a dark teal canvas, one blue accent and three text tones.
// They never follow the desktop's colour scheme.
namespace OnboardingPalette {

inline const QColor brandHighlight{81, 172, 248};
inline const QColor brandCore{51, 182, 201};
inline const QColor brandDeep{18, 102, 120};
inline const QColor canvas{7, 20, 27};
inline const QColor panel{10, 27, 35};
inline const QColor raised{14, 37, 45};
inline const QColor border{25, 56, 66};
inline const QColor primary{232, 243, 245};
inline const QColor secondary{159, 186, 192};
inline const QColor tertiary{127, 157, 164};
inline const QColor accent = brandHighlight;
inline const QColor accentHover =
    QColor::fromRgbF(brandHighlight.redF(), brandHighlight.greenF(), brandHighlight.blueF(), 0.88F);
inline const QColor windowTint = QColor::fromRgbF(canvas.redF(), canvas.greenF(), canvas.blueF(), 0.62F);

} // namespace OnboardingPalette
