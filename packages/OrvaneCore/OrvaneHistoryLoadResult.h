#pragma once

#include "OrvaneCore/OrvaneHistoryItem.h"

#include <cstdint>
#include <vector>

// What a history load returns: the readable items, newest `updatedAt` first (equal
// dates by identifier), and how many unreadable files were moved aside.
struct OrvaneHistoryLoadResult {
    std::vector<OrvaneHistoryItem> items;
    std::int64_t quarantinedItemCount = 0;

    bool operator==(const OrvaneHistoryLoadResult&) const = default;
};
