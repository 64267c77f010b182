#pragma once

#include "TarrowKit/App/Theme/TarrowTheme.h"

// The settings window's look in a colour scheme: the desktop's neutral greys, its semantic
// colours, and its selections, sliders and links in the desktop's accent.
TarrowTheme settingsWindowTheme(TarrowAppearance scheme, const QColor& accent);
