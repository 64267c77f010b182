#pragma once

#include "TarrowKit/App/TarrowDisplayPreference.h"
#include "TarrowKit/App/Views/Shared/TarrowDisplayMenuEntry.h"
#include "TarrowKit/System/TarrowScreenLocator.h"

#include <string>
#include <vector>

// What the display row offers and says: its options with their tags ("builtIn", "main",
// "uuid:" and a display's identifier), the tag of a preference and back, and the caption.
namespace DisplaySettingsModel {

constexpr const char* label = "Display";
constexpr const char* builtInLabel = "Built-in display";
constexpr const char* mainLabel = "Primary display";
constexpr const char* savedDisplayLabel = "Saved display (not connected)";

struct Option {
    std::string tag;
    std::string label;

    bool operator==(const Option&) const = default;
};

// One option per connected display, and the saved display at the end when it is not connected.
std::vector<Option> specificOptions(const TarrowDisplayPreference& preference,
                                    const std::vector<TarrowScreenLocator::DisplayInfo>& displays);
// The menu: the built-in and primary displays, then a divider and the specific options when there are any.
std::vector<TarrowDisplayMenuEntry> entries(const TarrowDisplayPreference& preference,
                                            const std::vector<TarrowScreenLocator::DisplayInfo>& displays);
std::string selectionTag(const TarrowDisplayPreference& preference);
// An unknown tag is the built-in display.
TarrowDisplayPreference preference(const std::string& tag);
std::string caption(const TarrowDisplayPreference& preference,
                    const std::vector<TarrowScreenLocator::DisplayInfo>& displays);

} // namespace DisplaySettingsModel
