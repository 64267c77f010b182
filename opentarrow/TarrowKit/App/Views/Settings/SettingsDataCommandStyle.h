#pragma once

#include "TarrowKit/App/TarrowResolvedTheme.h"
#include "TarrowKit/TarrowAppearance.h"

#include <QColor>

// How a command row of the settings' "Data" group draws: in the theme's colours, or in the
// desktop's red for a command that destroys something.
enum class SettingsDataCommandStyle { standard, destructive };

// The colours of a command row for its style and hover state.
struct SettingsDataCommandTints {
    QColor icon;
    QColor title;
    QColor chevron;

    static SettingsDataCommandTints of(SettingsDataCommandStyle style, bool hovering, const TarrowResolvedTheme& theme,
                                       TarrowAppearance scheme);
    // The desktop's red beside the chrome's orange: brighter on dark.
    static QColor systemRed(TarrowAppearance scheme);

    bool operator==(const SettingsDataCommandTints&) const = default;
};
