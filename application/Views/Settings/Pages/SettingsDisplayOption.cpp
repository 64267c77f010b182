/*
 * Collects the choices of a display menu and guarantees that the current preference is among them.
 * entries() takes the list from options() and tags each item with the text from id().
 */
#include "Views/Settings/Pages/SettingsDisplayOption.h"

#include <algorithm>

std::string SettingsDisplayOption::id(const TarrowDisplayPreference& preference)
{
    return std::string(rawValue(preference.mode)) + "." + preference.displayUUID.value_or("");
}

std::vector<SettingsDisplayOption>
SettingsDisplayOption::options(const std::vector<TarrowScreenLocator::DisplayInfo>& displays,
                               const TarrowDisplayPreference& current)
{
    std::vector<SettingsDisplayOption> options{
        {builtInTitle, TarrowDisplayPreference::builtIn()},
        {mainTitle, TarrowDisplayPreference::main()},
    };
    for (const TarrowScreenLocator::DisplayInfo& display : displays) {
        options.push_back({display.name, TarrowDisplayPreference::specific(display.uuid)});
    }
    // A preference for a display that is not in the list equals no entry and is appended, so the
    // menu can still show it as the current choice.
    const bool listed = std::ranges::any_of(options, [&](const auto& option) { return option.preference == current; });
    if (!listed) {
        options.push_back({savedDisplayTitle, current});
    }
    return options;
}

std::vector<TarrowDisplayMenuEntry>
SettingsDisplayOption::entries(const std::vector<TarrowScreenLocator::DisplayInfo>& displays,
                               const TarrowDisplayPreference& current)
{
    std::vector<TarrowDisplayMenuEntry> entries;
    for (SettingsDisplayOption& option : options(displays, current)) {
        // The tag is built first because the next line moves the preference away, and id() needs
        // it whole.
        std::string tag = id(option.preference);
        entries.push_back({std::move(option.title), std::move(tag), std::move(option.preference)});
    }
    return entries;
}
