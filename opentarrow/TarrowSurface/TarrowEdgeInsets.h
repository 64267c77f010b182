#pragma once

// Margins on the four sides of a rectangle, in points.
struct TarrowEdgeInsets {
    double top = 0;
    double bottom = 0;
    double leading = 0;
    double trailing = 0;

    constexpr TarrowEdgeInsets() = default;
    constexpr TarrowEdgeInsets(double top, double bottom, double leading, double trailing)
        : top(top), bottom(bottom), leading(leading), trailing(trailing)
    {
    }
    // The same margin on all four sides.
    explicit constexpr TarrowEdgeInsets(double all) : TarrowEdgeInsets(all, all, all, all) {}

    static constexpr TarrowEdgeInsets zero() { return {}; }

    bool operator==(const TarrowEdgeInsets&) const = default;
};
