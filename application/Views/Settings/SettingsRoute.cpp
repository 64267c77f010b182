#include "Views/Settings/SettingsRoute.h"

std::string SettingsRoute::title() const
{
    return std::visit([](const AIConnection& page) { return std::string(displayName(page.option)); }, value);
}
