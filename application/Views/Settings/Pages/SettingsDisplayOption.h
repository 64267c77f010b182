#pragma once

#include "TarrowKit/App/TarrowDisplayPreference.h"
#include "TarrowKit/App/Views/Shared/TarrowDisplayMenuEntry.h"
#include "TarrowKit/System/TarrowScreenLocator.h"

#include <string>
#include <vector>

// One entry of the Appearance page's display menu: what it shows and the preference it stands for.
struct SettingsDisplayOption {
    static constexpr const char* builtInTitle = "Built-in display";
    static constexpr const char* mainTitle = "Primary display";
    static constexpr const char* savedDisplayTitle = "Saved display (not connected)";

    std::string title;
    TarrowDisplayPreference preference;

    // The mode's name, ".", and the display's identifier when there is one: "main.", "specific.ABC…".
    static std::string id(const TarrowDisplayPreference& preference);
    // The built-in and primary displays, each connected display by name, and last the current
    // preference as a saved display when no entry stands for it.
    static std::vector<SettingsDisplayOption> options(const std::vector<TarrowScreenLocator::DisplayInfo>& displays,
                                                      const TarrowDisplayPreference& current);

    // The options as the display menu lists them, each tagged with its identifier.
    static std::vector<TarrowDisplayMenuEntry> entries(const std::vector<TarrowScreenLocator::DisplayInfo>& displays,
                                                       const TarrowDisplayPreference& current);

    bool operator==(const SettingsDisplayOption&) const = default;
};
