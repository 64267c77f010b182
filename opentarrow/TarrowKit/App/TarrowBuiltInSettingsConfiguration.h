#pragma once

#include "TarrowKit/App/TarrowBuiltInSettingsItem.h"
#include "TarrowKit/App/TarrowSettingsGroup.h"
#include "TarrowKit/App/TarrowSettingsSection.h"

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

    // The groups the pages show: the configured ones unchanged, else the default groups less
    // their hidden items (a group left empty is dropped), one group per host section in the order
    // added, and "About".
    std::vector<TarrowSettingsGroup> resolvedGroups(const std::vector<TarrowSettingsSection>& hostSections) const;
    // The configured open set, else the first resolved group with a visible item, else none.
    std::set<std::string>
    resolvedInitiallyExpandedGroupIDs(const std::vector<TarrowSettingsSection>& hostSections) const;
    // Whether a row shows: a built-in item that is not hidden, or a host section some section has.
    bool isVisible(const TarrowSettingsGroupItem& item, const std::vector<TarrowSettingsSection>& hostSections) const;

private:
    void appendGroup(const std::string& id, const std::string& title,
                     const std::vector<TarrowBuiltInSettingsItem>& items,
                     std::vector<TarrowSettingsGroup>& groups) const;
};
