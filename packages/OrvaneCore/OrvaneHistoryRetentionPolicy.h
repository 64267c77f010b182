#pragma once

#include <cstdint>

// How much history a store keeps.
struct OrvaneHistoryRetentionPolicy {
    std::int64_t maximumItemCount = 500;
    double maximumAge = 7'776'000; // seconds: 90 days

    bool operator==(const OrvaneHistoryRetentionPolicy&) const = default;
};
