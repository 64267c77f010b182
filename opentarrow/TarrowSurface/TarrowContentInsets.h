#pragma once

// How far the chrome's curves reach into the expanded content, in points. The surface
// hands it to hosted views, which reduce it by their own padding before passing it on.
struct TarrowContentInsets {
    double top = 0;
    double bottom = 0;
    double leading = 0;
    double trailing = 0;

    static constexpr TarrowContentInsets zero() { return {}; }

    // Each side less the amount, never below 0.
    TarrowContentInsets reducingBy(double amount) const;

    bool operator==(const TarrowContentInsets&) const = default;
};
