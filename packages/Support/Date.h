#pragma once

#include <compare>

// A point in time as seconds since 1970-01-01T00:00:00 UTC, fractions included.
struct Date {
    // Seconds between 1970 and 2001-01-01T00:00:00 UTC, the reference date some formats count from.
    static constexpr double referenceDateOffset = 978'307'200.0;

    double secondsSince1970 = 0;

    static Date now();
    static Date fromMillisecondsSince1970(double milliseconds) { return Date{milliseconds / 1000.0}; }
    static Date fromSecondsSinceReferenceDate(double seconds) { return Date{seconds + referenceDateOffset}; }

    double millisecondsSince1970() const { return secondsSince1970 * 1000.0; }
    double secondsSinceReferenceDate() const { return secondsSince1970 - referenceDateOffset; }
    Date addingSeconds(double seconds) const { return Date{secondsSince1970 + seconds}; }

    auto operator<=>(const Date&) const = default;
};
