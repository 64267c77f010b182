#pragma once

#include "TarrowKit/App/TarrowAppearancePreferences.h"
#include "TarrowKit/App/TarrowFontDesign.h"
#include "TarrowKit/TarrowAppearance.h"

#include <QColor>

class AppState;

// The colours every panel view draws with, derived from the appearance preferences, the
// colour scheme in effect and whether transparency is reduced.
struct TarrowResolvedTheme {
    QColor primaryLabel;
    QColor secondaryLabel;
    QColor tertiaryLabel;
    QColor quaternaryLabel;
    QColor subtleFill;
    QColor subtleStroke;
    QColor headerInactiveIcon;
    QColor accent;
    TarrowFontDesign fontDesign = TarrowFontDesign::default_;

    // The accent of the `system` preset is the desktop's (TarrowSystemAppearance).
    static TarrowResolvedTheme resolve(const TarrowAppearancePreferences& preferences,
                                       TarrowAppearance effectiveColorScheme, bool reduceTransparency);
    // For the state's current preferences and the desktop's current scheme and transparency.
    static TarrowResolvedTheme live(const AppState& appState);
    // The theme of views outside any shell container: default preferences, dark, transparency on.
    static const TarrowResolvedTheme& environmentDefault();

    bool operator==(const TarrowResolvedTheme&) const = default;
};
