#pragma once

#include "DesignSystem/Selection/OrvaneSelectionIcon.h"

#include <optional>
#include <string>
#include <vector>

// One choice of a searchable list. Its value is its identity: rows, the keyboard highlight and
// the check mark refer to an item by value, so values are unique across one list's sections.
// The title and the search terms are what a search matches; the value never is.
template <class Value>
struct OrvaneSelectionItem {
    Value value;
    std::string title;
    std::optional<OrvaneSelectionIcon> icon;
    std::vector<std::string> searchTerms;

    const Value& id() const { return value; }

    bool operator==(const OrvaneSelectionItem&) const = default;
};
