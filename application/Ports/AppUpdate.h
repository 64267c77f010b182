#pragma once

#include "Ports/AppcastItem.h"

#include <string>

// An update as the views show it.
struct AppUpdate {
    // The version shown to people.
    std::string version;
    // The machine version.
    std::string build;
    std::string title;
    std::string summary;

    static AppUpdate fromAppcastItem(const AppcastItem& item)
    {
        return AppUpdate{
            .version = item.displayVersion,
            .build = item.version,
            .title = item.title.value_or("Orvane " + item.displayVersion),
            .summary = item.itemDescription.value_or("A new version is ready to download and install."),
        };
    }

    bool operator==(const AppUpdate&) const = default;
};
