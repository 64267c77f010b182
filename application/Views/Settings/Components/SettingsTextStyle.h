#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

// The text styles and foreground levels the settings pages share.
namespace SettingsTextStyle {

QFont body();
QFont headline();
// 17 px bold: the product's name on the About page.
QFont title2();
QFont subheadline();
QFont caption();

// WindowText at 50 % and 26 %.
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);

} // namespace SettingsTextStyle
