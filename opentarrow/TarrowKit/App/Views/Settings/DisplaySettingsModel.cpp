/*
 * Translates between a stored display preference, the string tags of the menu and the texts shown
 * to the user. The functions are pure: they work from the preference and display list passed in
 * and keep no state. entries() builds on specificOptions() and turns each tag back into a
 * preference with preference(), so the tag format written there and in selectionTag() must stay
 * readable by preference().
 */
#include "TarrowKit/App/Views/Settings/DisplaySettingsModel.h"

#include <algorithm>

namespace DisplaySettingsModel {

namespace {

constexpr std::string_view uuidPrefix = "uuid:";

bool isConnected(const std::string& uuid, const std::vector<TarrowScreenLocator::DisplayInfo>& displays)
{
    return std::any_of(displays.begin(), displays.end(), [&](const auto& display) { return display.uuid == uuid; });
}

} // namespace

std::vector<Option> specificOptions(const TarrowDisplayPreference& preference,
                                    const std::vector<TarrowScreenLocator::DisplayInfo>& displays)
{
    std::vector<Option> options;
    for (const TarrowScreenLocator::DisplayInfo& display : displays) {
        options.push_back({std::string(uuidPrefix) + display.uuid, display.name});
    }
    // A connected saved display is already in the list from the loop above; adding it here as well
    // would show it twice.
    if (preference.mode == TarrowDisplayPreference::Mode::specific && preference.displayUUID
        && !isConnected(*preference.displayUUID, displays)) {
        options.push_back({std::string(uuidPrefix) + *preference.displayUUID, savedDisplayLabel});
    }
    return options;
}

std::vector<TarrowDisplayMenuEntry> entries(const TarrowDisplayPreference& preference,
                                            const std::vector<TarrowScreenLocator::DisplayInfo>& displays)
{
    std::vector<TarrowDisplayMenuEntry> entries{
        {builtInLabel, "builtIn", TarrowDisplayPreference::builtIn()},
        {mainLabel, "main", TarrowDisplayPreference::main()},
    };
    bool first = true;
    for (Option& option : specificOptions(preference, displays)) {
        // Must come before the next line, which moves the tag away. The qualified name is needed
        // because the parameter hides the function.
        TarrowDisplayPreference chosen = DisplaySettingsModel::preference(option.tag);
        // The last field is true for the first specific option alone, which puts the divider above
        // it.
        entries.push_back({std::move(option.label), std::move(option.tag), std::move(chosen), first});
        first = false;
    }
    return entries;
}

std::string selectionTag(const TarrowDisplayPreference& preference)
{
    switch (preference.mode) {
    case TarrowDisplayPreference::Mode::builtIn: return "builtIn";
    case TarrowDisplayPreference::Mode::main: return "main";
    // A specific mode without an identifier yields the bare prefix.
    case TarrowDisplayPreference::Mode::specific: return std::string(uuidPrefix) + preference.displayUUID.value_or("");
    }
    return "builtIn";
}

TarrowDisplayPreference preference(const std::string& tag)
{
    if (tag == "main") {
        return TarrowDisplayPreference::main();
    }
    if (tag.starts_with(uuidPrefix)) {
        // Cuts off the five characters of the prefix: "uuid:ab12" gives "ab12". The identifier
        // isn't checked against connected displays.
        return TarrowDisplayPreference::specific(tag.substr(uuidPrefix.size()));
    }
    return TarrowDisplayPreference::builtIn();
}

std::string caption(const TarrowDisplayPreference& preference,
                    const std::vector<TarrowScreenLocator::DisplayInfo>& displays)
{
    switch (preference.mode) {
    case TarrowDisplayPreference::Mode::builtIn: return "The chrome stays on the built-in display.";
    case TarrowDisplayPreference::Mode::main: return "The chrome follows the primary display.";
    case TarrowDisplayPreference::Mode::specific:
        if (preference.displayUUID && isConnected(*preference.displayUUID, displays)) {
            return "The chrome is pinned to a specific display.";
        }
        return "The chosen display isn't connected — using the built-in display until it returns.";
    }
    return {};
}

} // namespace DisplaySettingsModel
