#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "Support/Uuid.h"

#include <functional>
#include <string_view>
#include <tuple>

// Names one result slot: an item and one of its two actions.
struct OrvaneOutputKey {
    Uuid itemID;
    OrvaneAction action = OrvaneAction::summarize;

    bool operator==(const OrvaneOutputKey&) const = default;
    // Any strict order, for ordered maps: by item, then by action.
    bool operator<(const OrvaneOutputKey& other) const
    {
        return std::tie(itemID, action) < std::tie(other.itemID, other.action);
    }
};

template <>
struct std::hash<OrvaneOutputKey> {
    std::size_t operator()(const OrvaneOutputKey& key) const noexcept
    {
        const std::size_t itemHash = std::hash<Uuid>{}(key.itemID);
        return itemHash
               ^ (std::hash<std::string_view>{}(rawValue(key.action)) + 0x9e3779b97f4a7c15ull + (itemHash << 6)
                  + (itemHash >> 2));
    }
};
