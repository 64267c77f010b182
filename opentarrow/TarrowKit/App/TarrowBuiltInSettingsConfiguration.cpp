#include "TarrowKit/App/TarrowBuiltInSettingsConfiguration.h"

std::vector<TarrowSettingsGroup> TarrowBuiltInSettingsConfiguration::defaultBuiltInGroups()
{
    using Item = TarrowBuiltInSettingsItem;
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

TarrowSettingsGroup TarrowBuiltInSettingsConfiguration::aboutGroup()
{
    return {"About", "About", {TarrowSettingsGroupItem::builtIn(TarrowBuiltInSettingsItem::about)}};
}
