#pragma once

#include "TarrowKit/App/TarrowBuiltInSettingsItem.h"
#include "TarrowKit/App/TarrowSettingsGroup.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the built-in settings pages show: rows never shown, the groups (none: the default
// groups), the groups open at first (none: the first with something to show), and the host's
// own reset, run after the shell reset its preferences.
struct TarrowBuiltInSettingsConfiguration {
    std::set<TarrowBuiltInSettingsItem> hiddenItems;
    std::optional<std::vector<TarrowSettingsGroup>> groups;
    std::optional<std::set<std::string>> initiallyExpandedGroupIDs;
    std::function<void()> onResetAllSettings;

    static const TarrowBuiltInSettingsConfiguration& default_()
    {
        static const TarrowBuiltInSettingsConfiguration value{};
        return value;
    }

    // "Appearance", "Display", "Shortcut & tarrow", "Data", in that order (identifier = title);
    // the host sections' groups and "About" follow them where the pages resolve the groups.
    static std::vector<TarrowSettingsGroup> defaultBuiltInGroups();
    static TarrowSettingsGroup aboutGroup();
};
