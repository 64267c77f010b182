#pragma once

#include "TarrowKit/App/Theme/TarrowSchemeColor.h"

// The semantic colours the application's views share, so every success mark, warning,
// destructive action and neutral control fill is drawn alike. Each member is made once and
// is the same object on every read.
class OrvaneSystemColors {
public:
    OrvaneSystemColors() = delete;

    static const TarrowSchemeColor& success();
    static const TarrowSchemeColor& warning();
    static const TarrowSchemeColor& destructive();
    static const TarrowSchemeColor& controlFill();

    // Whether a label on `background` should be light (white) rather than dark (black): true
    // when the colour's relative luminance is at most 0.3. A colour that cannot be converted to
    // sRGB (an invalid QColor) is replaced by the desktop's accent colour. Needs a GUI
    // application for that fallback.
    static bool usesLightAccentForeground(const QColor& background);
    // The luminance rule alone: sRGB components linearised, weighted 0.2126, 0.7152, 0.0722.
    static double relativeLuminance(const QColor& color);
};
