/*
 * Names the built-in settings rows and gives each a constant string, with a list of the cases for
 * code that walks them. The enum, the list and the switch are kept in step by hand. A row also
 * needs a place in TarrowBuiltInSettingsConfiguration's default groups to appear there.
 */
#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// The built-in settings rows.
enum class TarrowBuiltInSettingsItem {
    // Declaration order is also the sort order in a std::set, such as the configuration's
    // hiddenItems; the order on the pages comes from the groups.
    theme,
    surface,
    layout,
    accent,
    backdropStrength,
    display,
    globalShortcut,
    stayExpanded,
    hapticFeedback,
    statusBannerPreview,
    resetAllSettings,
    about
};

template <>
struct EnumCases<TarrowBuiltInSettingsItem> {
    using Item = TarrowBuiltInSettingsItem;
    // The array's size is deduced from its entries, so an enumerator left out here still compiles
    // and is simply absent from the list.
    static constexpr std::array values{Item::theme,
                                       Item::surface,
                                       Item::layout,
                                       Item::accent,
                                       Item::backdropStrength,
                                       Item::display,
                                       Item::globalShortcut,
                                       Item::stayExpanded,
                                       Item::hapticFeedback,
                                       Item::statusBannerPreview,
                                       Item::resetAllSettings,
                                       Item::about};
};

// Each string equals its enumerator's spelling, but nothing ties the two together: renaming an
// enumerator leaves its string unchanged.
constexpr std::string_view rawValue(TarrowBuiltInSettingsItem item)
{
    using Item = TarrowBuiltInSettingsItem;
    switch (item) {
    case Item::theme: return "theme";
    case Item::surface: return "surface";
    case Item::layout: return "layout";
    case Item::accent: return "accent";
    case Item::backdropStrength: return "backdropStrength";
    case Item::display: return "display";
    case Item::globalShortcut: return "globalShortcut";
    case Item::stayExpanded: return "stayExpanded";
    case Item::hapticFeedback: return "hapticFeedback";
    case Item::statusBannerPreview: return "statusBannerPreview";
    case Item::resetAllSettings: return "resetAllSettings";
    case Item::about: return "about";
    }
    // Only a value outside the enumerators gets here, and it yields an empty view.
    return {};
}
