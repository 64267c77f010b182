/*
 * Holds the chrome's default English wording, which a caller can replace text by text in its own
 * copy.
 */
#pragma once

#include <string>

// The chrome's four texts.
struct TarrowChromeLabels {
    std::string settingsBreadcrumb = "Settings";
    std::string keepOpenHelp = "Stay expanded after hover";
    std::string settingsHelp = "Settings";
    std::string dismissHelp = "Dismiss";

    // Built on first use and shared read-only.
    static const TarrowChromeLabels& default_()
    {
        static const TarrowChromeLabels value{};
        return value;
    }

    bool operator==(const TarrowChromeLabels&) const = default;
};
