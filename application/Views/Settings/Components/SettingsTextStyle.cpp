#include "Views/Settings/Components/SettingsTextStyle.h"

#include "TarrowKit/App/TarrowFontSpec.h"

namespace {

QColor fraction(const QPalette& palette, double alpha)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

} // namespace

QFont SettingsTextStyle::body() { return TarrowFontSpec{.pixelSize = 13}.font(); }
QFont SettingsTextStyle::headline() { return TarrowFontSpec{.pixelSize = 13, .weight = QFont::DemiBold}.font(); }
QFont SettingsTextStyle::subheadline() { return TarrowFontSpec{.pixelSize = 11}.font(); }
QFont SettingsTextStyle::caption() { return TarrowFontSpec{.pixelSize = 10}.font(); }

QColor SettingsTextStyle::secondary(const QPalette& palette) { return fraction(palette, 0.5); }
QColor SettingsTextStyle::tertiary(const QPalette& palette) { return fraction(palette, 0.26); }
