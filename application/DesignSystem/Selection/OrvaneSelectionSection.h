#pragma once

#include "DesignSystem/Selection/OrvaneSelectionItem.h"
#include "TarrowKit/App/Theme/TarrowSchemeColor.h"

#include <optional>
#include <string>
#include <vector>

// A group of items under an optional title; the tint colours the header's dot and text, and
// resolves against the palette it is drawn with.
template <class Value>
struct OrvaneSelectionSection {
    std::string id;
    std::optional<std::string> title;
    TarrowSchemeColor tint;
    std::vector<OrvaneSelectionItem<Value>> items;

    bool operator==(const OrvaneSelectionSection&) const = default;
};
