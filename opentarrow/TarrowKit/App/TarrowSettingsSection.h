#pragma once

#include "TarrowKit/App/TarrowViewBuilder.h"

#include <optional>
#include <string>

// A host's own section of the built-in settings pages.
struct TarrowSettingsSection {
    std::string id;
    std::string title;
    TarrowViewBuilder content;

    // Without an identifier the title is the identifier.
    static TarrowSettingsSection make(std::optional<std::string> id, std::string title, TarrowViewBuilder content)
    {
        std::string identifier = id ? std::move(*id) : title;
        return TarrowSettingsSection{std::move(identifier), std::move(title), std::move(content)};
    }
};
