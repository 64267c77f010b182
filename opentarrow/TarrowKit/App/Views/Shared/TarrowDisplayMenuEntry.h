#pragma once

#include "TarrowKit/App/TarrowDisplayPreference.h"

#include <string>

// One choice of a display menu: what it shows, the tag it carries in the menu, and the
// preference choosing it stores.
struct TarrowDisplayMenuEntry {
    std::string title;
    std::string tag;
    TarrowDisplayPreference preference;
    // A divider above the entry.
    bool startsGroup = false;

    bool operator==(const TarrowDisplayMenuEntry&) const = default;
};
