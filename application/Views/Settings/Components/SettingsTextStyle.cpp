#include "Views/Settings/Components/SettingsTextStyle.h"

#include "Views/Settings/SettingsWindowTheme.h"

namespace {

const TarrowThemeType& settingsType()
{
    static const TarrowThemeType type = settingsWindowTheme(TarrowAppearance::light, QColor()).type;
    return type;
}

} // namespace

QFont SettingsTextStyle::body()
{
    return settingsType().body.font();
}
QFont SettingsTextStyle::headline()
{
    return settingsType().headline.font();
}
QFont SettingsTextStyle::title2()
{
    return settingsType().title2.font();
}
QFont SettingsTextStyle::subheadline()
{
    return settingsType().subheadline.font();
}
QFont SettingsTextStyle::caption()
{
    return settingsType().caption.font();
}
