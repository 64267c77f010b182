#pragma once

#include "Support/Clock.h"
#include "TarrowKit/App/TarrowSurfacePriority.h"

#include <chrono>
#include <optional>
#include <string>

// A module's request to show the panel for a while on its own initiative.
struct TarrowSurfaceClaim {
    static constexpr Clock::Duration defaultMaxDuration = std::chrono::seconds(30);

    std::string moduleID;
    TarrowSurfacePriority priority = TarrowSurfacePriority::normal;
    // After this long the claim ends on its own; none: no limit.
    std::optional<Clock::Duration> maxDuration = defaultMaxDuration;

    bool operator==(const TarrowSurfaceClaim&) const = default;
};
