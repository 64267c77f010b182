/*
 * Builds a window's theme from a palette, or from the panel's resolved theme laid over its chrome
 * palette. The panel path goes through derived() first and then replaces the labels, accent and
 * control fill, so the warning, success and destructive colours remain those derived() picked.
 */
#include "TarrowKit/App/Theme/TarrowTheme.h"

#include "TarrowKit/App/TarrowResolvedTheme.h"
#include "TarrowKit/App/Theme/TarrowSystemColors.h"
#include "TarrowKit/TarrowPainting.h"

QColor TarrowTheme::color(TarrowTextRole role) const
{
    switch (role) {
    case TarrowTextRole::primary: return primaryText;
    case TarrowTextRole::secondary: return secondaryText;
    case TarrowTextRole::tertiary: return tertiaryText;
    case TarrowTextRole::accent: return accent;
    case TarrowTextRole::warning: return warning;
    case TarrowTextRole::success: return success;
    case TarrowTextRole::destructive: return destructive;
    }
    // Reached only by a value outside the enumeration.
    return primaryText;
}

TarrowTheme TarrowTheme::derived(const QPalette& palette)
{
    // A window colour of #202020 has a lightness of about 0.13, which gives dark and so the dark
    // variant of each semantic colour.
    const TarrowAppearance scheme =
        palette.color(QPalette::Window).lightnessF() < 0.5 ? TarrowAppearance::dark : TarrowAppearance::light;
    const QColor text = palette.color(QPalette::WindowText);
    // The type is not set here, so it keeps the default font sizes.
    return TarrowTheme{
        .scheme = scheme,
        .palette = palette,
        .primaryText = text,
        .secondaryText = withOpacity(text, 0.5),
        .tertiaryText = withOpacity(text, 0.26),
        .warning = TarrowSystemColors::orange.resolved(scheme),
        .success = TarrowSystemColors::green.resolved(scheme),
        .destructive = TarrowSystemColors::red.resolved(scheme),
        .accent = palette.color(QPalette::Highlight),
        .controlFill = TarrowSystemColors::controlFill.resolved(scheme),
    };
}

TarrowTheme TarrowTheme::panel(const TarrowResolvedTheme& resolved, TarrowAppearance scheme)
{
    QPalette palette = tarrowChromePalette(scheme);
    // The accent goes into the palette before derived() copies it, so standard widgets draw
    // selections and links with it. Inactive is included to keep the accent when the window loses
    // focus; Disabled keeps the chrome palette's colours.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, resolved.accent);
        palette.setColor(group, QPalette::Link, resolved.accent);
    }
    // The theme's scheme is read back from the chrome palette's window colour, not copied from the
    // argument.
    TarrowTheme theme = derived(palette);
    theme.primaryText = resolved.primaryLabel;
    theme.secondaryText = resolved.secondaryLabel;
    theme.tertiaryText = resolved.tertiaryLabel;
    theme.accent = resolved.accent;
    theme.controlFill = resolved.subtleFill;
    return theme;
}
