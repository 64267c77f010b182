#include "Views/Settings/SettingsWindowTheme.h"

#include "Views/Components/OrvaneSystemColors.h"

TarrowTheme settingsWindowTheme(TarrowAppearance scheme, const QColor& accent)
{
    const bool dark = scheme == TarrowAppearance::dark;
    const QColor window = dark ? QColor(0x2b, 0x2b, 0x2d) : QColor(0xec, 0xec, 0xec);
    const QColor text = dark ? QColor(0xe8, 0xe8, 0xea) : QColor(0x1d, 0x1d, 0x1f);
    const QColor base = dark ? QColor(0x1e, 0x1e, 0x20) : QColor(0xff, 0xff, 0xff);
    const QColor button = dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xf6, 0xf6, 0xf6);
    const QColor disabled = dark ? QColor(0x7a, 0x7a, 0x7e) : QColor(0x9a, 0x9a, 0x9e);
    const QColor highlight = accent.isValid() ? accent.toRgb() : QColor(0x3d, 0x7a, 0xed);
    const QColor onHighlight = OrvaneSystemColors::usesLightAccentForeground(highlight) ? Qt::white : Qt::black;

    QPalette palette(button, window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, dark ? QColor(0x26, 0x26, 0x28) : QColor(0xf5, 0xf5, 0xf5));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, onHighlight);
    palette.setColor(QPalette::Link, highlight);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabled);
    }
    TarrowTheme theme = TarrowTheme::derived(palette);
    theme.controlFill = OrvaneSystemColors::controlFill().resolved(scheme);
    return theme;
}
