#include "Views/Settings/Components/SettingsTextStyle.h"

#include "TarrowKit/App/TarrowFontSpec.h"
#include "TarrowKit/TarrowPainting.h"

QFont SettingsTextStyle::body() { return TarrowFontSpec{.pixelSize = 13}.font(); }
QFont SettingsTextStyle::headline() { return TarrowFontSpec{.pixelSize = 13, .weight = QFont::DemiBold}.font(); }
QFont SettingsTextStyle::title2() { return TarrowFontSpec{.pixelSize = 17, .weight = QFont::Bold}.font(); }
QFont SettingsTextStyle::subheadline() { return TarrowFontSpec{.pixelSize = 11}.font(); }
QFont SettingsTextStyle::caption() { return TarrowFontSpec{.pixelSize = 10}.font(); }

QColor SettingsTextStyle::secondary(const QPalette& palette)
{
    return withOpacity(palette.color(QPalette::WindowText), 0.5);
}

QColor SettingsTextStyle::tertiary(const QPalette& palette)
{
    return withOpacity(palette.color(QPalette::WindowText), 0.26);
}
