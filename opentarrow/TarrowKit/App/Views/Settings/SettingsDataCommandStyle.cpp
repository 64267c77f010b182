/*
 * Chooses the three colours of a command row from its style and hover state, thinning the red of a
 * destructive row a little.
 */
#include "TarrowKit/App/Views/Settings/SettingsDataCommandStyle.h"

namespace {

QColor commandTint(QColor color, double opacity)
{
    // Scales the alpha the colour already has: an opaque red at 0.92 ends at 0.92, a
    // half-transparent one at 0.46.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

} // namespace

QColor SettingsDataCommandTints::systemRed(TarrowAppearance scheme)
{
    return scheme == TarrowAppearance::dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
}

SettingsDataCommandTints SettingsDataCommandTints::of(SettingsDataCommandStyle style, bool hovering,
                                                      const TarrowResolvedTheme& theme, TarrowAppearance scheme)
{
    SettingsDataCommandTints tints;
    if (style == SettingsDataCommandStyle::destructive) {
        tints.icon = commandTint(systemRed(scheme), 0.92);
        tints.title = commandTint(systemRed(scheme), 0.95);
    } else {
        tints.icon = hovering ? theme.accent : theme.headerInactiveIcon;
        tints.title = hovering ? theme.accent : theme.primaryLabel;
    }
    // Must follow the branches above, since a hovered chevron copies the icon's colour.
    tints.chevron = hovering ? tints.icon : theme.quaternaryLabel;
    return tints;
}
