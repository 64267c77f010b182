#pragma once

#include "TarrowKit/App/Theme/TarrowTextRole.h"
#include "TarrowKit/App/Theme/TarrowThemeType.h"
#include "TarrowKit/TarrowAppearance.h"

#include <QColor>
#include <QPalette>

struct TarrowResolvedTheme;

// A window's look: the palette its standard widgets (and the menus, lists, tooltips and boxes it
// opens) draw with, the colour of each kind of text, its accent and type.
struct TarrowTheme {
    TarrowAppearance scheme = TarrowAppearance::light;
    QPalette palette;
    QColor primaryText;
    QColor secondaryText;
    QColor tertiaryText;
    QColor warning;
    QColor success;
    QColor destructive;
    // Selections, sliders, focus outlines and checked controls.
    QColor accent;
    // The neutral fill behind small controls and fields.
    QColor controlFill;
    TarrowThemeType type;

    QColor color(TarrowTextRole role) const;

    // A theme read off a palette: its window colour decides the scheme, its window text is the
    // primary text, secondary and tertiary are that at 50 % and 26 %, the accent is its highlight
    // and the semantic colours are the desktop's for the scheme.
    static TarrowTheme derived(const QPalette& palette);
    // The panel's: its resolved theme's labels and accent over its chrome palette.
    static TarrowTheme panel(const TarrowResolvedTheme& resolved, TarrowAppearance scheme);

    bool operator==(const TarrowTheme&) const = default;
};
