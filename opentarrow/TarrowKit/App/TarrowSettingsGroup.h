#pragma once

#include "TarrowKit/App/TarrowBuiltInSettingsItem.h"

#include <string>
#include <variant>
#include <vector>

// One row of a settings group: a built-in row, or a host settings section by identifier.
struct TarrowSettingsGroupItem {
    struct HostSection {
        std::string id;
        bool operator==(const HostSection&) const = default;
    };

    std::variant<TarrowBuiltInSettingsItem, HostSection> value;

    static TarrowSettingsGroupItem builtIn(TarrowBuiltInSettingsItem item) { return {item}; }
    static TarrowSettingsGroupItem hostSection(std::string id) { return {HostSection{std::move(id)}}; }

    bool operator==(const TarrowSettingsGroupItem&) const = default;
};

// A disclosure group of the settings pages, with its heading and rows in display order.
struct TarrowSettingsGroup {
    std::string id;
    std::string title;
    std::vector<TarrowSettingsGroupItem> items;

    bool operator==(const TarrowSettingsGroup&) const = default;
};
