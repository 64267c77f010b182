#pragma once

#include "Support/Clock.h"

#include <algorithm>

// Seconds a host configures (a delay, a grace, a settle wait, a feedback play) as a wait on the
// clock. Zero or less, and not a number, wait nothing; anything longer than `longestSeconds`,
// infinity included, waits that long: longer than any session, and still a count of
// nanoseconds the clock can hold.
struct TarrowWaitDuration {
    static constexpr double longestSeconds = 9.0e9;

    static constexpr double clampedSeconds(double seconds)
    {
        return seconds > 0 ? std::min(seconds, longestSeconds) : 0.0;
    }
    static constexpr Clock::Duration of(double seconds) { return secondsDuration(clampedSeconds(seconds)); }
};
