#pragma once

#include <compare>

// Names one admitted transient presentation claim.
struct TarrowSurfaceToken {
    int value = 0;

    auto operator<=>(const TarrowSurfaceToken&) const = default;
};
