#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// The settings window's seven categories, in sidebar order.
enum class SettingsCategory { general, actions, ai, appearance, shortcuts, plugins, about };

template <>
struct EnumCases<SettingsCategory> {
    static constexpr std::array values{
        SettingsCategory::general,   SettingsCategory::actions, SettingsCategory::ai,   SettingsCategory::appearance,
        SettingsCategory::shortcuts, SettingsCategory::plugins, SettingsCategory::about};
};

std::string_view rawValue(SettingsCategory category);

namespace SettingsCategoryText {

std::string_view title(SettingsCategory category);
// The name of the category's symbol in the sidebar.
std::string_view systemImage(SettingsCategory category);
// What a search is matched against; it begins with the title.
std::string_view searchKeywords(SettingsCategory category);

} // namespace SettingsCategoryText
