#pragma once

#include <QFont>

// The text styles the settings pages share: the settings window theme's type.
namespace SettingsTextStyle {

QFont body();
QFont headline();
// 17 px bold: the product's name on the About page.
QFont title2();
QFont subheadline();
QFont caption();

} // namespace SettingsTextStyle
