#pragma once

// Timing of the attached accessory card's reveal and dismissal. Negative values count as 0.
struct TarrowAttachedAccessoryMotion {
    // Seconds between the request and the fade-in.
    double revealDelay = 0.22;
    // Response of the fade-in spring, in seconds.
    double revealDuration = 0.16;
    // Response of the fade-out spring, in seconds; also how long the card keeps its space after
    // a fade-out while the chrome stays expanded.
    double dismissalDuration = 0.2;
    // Blur of the card while it is not shown, in points.
    double blurRadius = 5;

    static constexpr TarrowAttachedAccessoryMotion standard() { return {}; }

    bool operator==(const TarrowAttachedAccessoryMotion&) const = default;
};
