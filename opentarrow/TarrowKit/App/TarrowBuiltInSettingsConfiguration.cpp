/*
 * Works out which settings groups the pages show, which start open and which rows are visible. A
 * configured list of groups or open identifiers is taken as it stands; otherwise the default
 * groups are filtered through the hidden items, followed by one group per host section and then
 * "About". The initially open group is found by walking that same resolved list, so it follows any
 * change in grouping or hiding.
 */
#include "TarrowKit/App/TarrowBuiltInSettingsConfiguration.h"

#include <algorithm>

std::vector<TarrowSettingsGroup> TarrowBuiltInSettingsConfiguration::defaultBuiltInGroups()
{
    using Item = TarrowBuiltInSettingsItem;
    // The title doubles as the identifier, so renaming a default group also changes the string
    // that initiallyExpandedGroupIDs has to name.
    const auto group = [](std::string title, std::initializer_list<Item> items) {
        TarrowSettingsGroup made{title, title, {}};
        for (const Item item : items) {
            made.items.push_back(TarrowSettingsGroupItem::builtIn(item));
        }
        return made;
    };
    return {
        group("Appearance", {Item::theme, Item::surface, Item::layout, Item::accent, Item::backdropStrength}),
        group("Display", {Item::display}),
        group("Shortcut & tarrow", {Item::globalShortcut, Item::stayExpanded, Item::hapticFeedback}),
        group("Data", {Item::statusBannerPreview, Item::resetAllSettings}),
    };
}

// Not filtered by hiddenItems; resolvedGroups builds its "About" through appendGroup so that
// hiding the item removes the group.
TarrowSettingsGroup TarrowBuiltInSettingsConfiguration::aboutGroup()
{
    return {"About", "About", {TarrowSettingsGroupItem::builtIn(TarrowBuiltInSettingsItem::about)}};
}

std::vector<TarrowSettingsGroup>
TarrowBuiltInSettingsConfiguration::resolvedGroups(const std::vector<TarrowSettingsSection>& hostSections) const
{
    if (groups) {
        // Hidden items are still inside these groups, so a page has to ask isVisible for each row.
        return *groups;
    }
    std::vector<TarrowSettingsGroup> resolved;
    for (const TarrowSettingsGroup& group : defaultBuiltInGroups()) {
        std::vector<TarrowBuiltInSettingsItem> items;
        for (const TarrowSettingsGroupItem& item : group.items) {
            // Relies on the default groups holding built-in items only; std::get throws
            // std::bad_variant_access on a host section.
            items.push_back(std::get<TarrowBuiltInSettingsItem>(item.value));
        }
        appendGroup(group.id, group.title, items, resolved);
    }
    for (const TarrowSettingsSection& section : hostSections) {
        resolved.push_back({section.id, section.title, {TarrowSettingsGroupItem::hostSection(section.id)}});
    }
    appendGroup("About", "About", {TarrowBuiltInSettingsItem::about}, resolved);
    return resolved;
}

std::set<std::string> TarrowBuiltInSettingsConfiguration::resolvedInitiallyExpandedGroupIDs(
    const std::vector<TarrowSettingsSection>& hostSections) const
{
    if (initiallyExpandedGroupIDs) {
        return *initiallyExpandedGroupIDs;
    }
    // With nothing hidden this yields "Appearance"; with its five items hidden that group is gone
    // and "Display" opens instead.
    for (const TarrowSettingsGroup& group : resolvedGroups(hostSections)) {
        // Needed for configured groups, which may consist entirely of hidden items or of host
        // sections that were not passed in.
        const bool showsSomething = std::ranges::any_of(
            group.items, [&](const TarrowSettingsGroupItem& item) { return isVisible(item, hostSections); });
        if (showsSomething) {
            return {group.id};
        }
    }
    return {};
}

bool TarrowBuiltInSettingsConfiguration::isVisible(const TarrowSettingsGroupItem& item,
                                                   const std::vector<TarrowSettingsSection>& hostSections) const
{
    if (const auto* builtIn = std::get_if<TarrowBuiltInSettingsItem>(&item.value)) {
        return !hiddenItems.contains(*builtIn);
    }
    // The item carries only an identifier, so a configured row whose section is absent from
    // `hostSections` stays invisible.
    const std::string& id = std::get<TarrowSettingsGroupItem::HostSection>(item.value).id;
    return std::ranges::any_of(hostSections, [&](const TarrowSettingsSection& section) { return section.id == id; });
}

void TarrowBuiltInSettingsConfiguration::appendGroup(const std::string& id, const std::string& title,
                                                     const std::vector<TarrowBuiltInSettingsItem>& items,
                                                     std::vector<TarrowSettingsGroup>& groups) const
{
    TarrowSettingsGroup group{id, title, {}};
    for (const TarrowBuiltInSettingsItem item : items) {
        if (!hiddenItems.contains(item)) {
            group.items.push_back(TarrowSettingsGroupItem::builtIn(item));
        }
    }
    // Skipping an empty group keeps a heading without rows off the page.
    if (!group.items.empty()) {
        groups.push_back(std::move(group));
    }
}
