#pragma once

#include "Support/CancellationToken.h"

#include <chrono>
#include <compare>

#include <qcoro/qcorotask.h>

// The monotonic clock the system waits on. It keeps counting while the computer
// sleeps, so a wait of ten seconds that spans a suspend ends on time after it.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;

    // A point on this clock, as time since an arbitrary start.
    struct Instant {
        Duration sinceStart{};
        Instant operator+(Duration duration) const { return Instant{sinceStart + duration}; }
        Duration operator-(Instant other) const { return sinceStart - other.sinceStart; }
        auto operator<=>(const Instant&) const = default;
    };

    virtual ~Clock() = default;

    virtual Instant now() const = 0;

    // Ends once `deadline` has passed; throws CancellationError as soon as `token` is
    // cancelled. Resumes from the main event loop.
    virtual QCoro::Task<> sleepUntil(Instant deadline, CancellationToken token) = 0;

    QCoro::Task<> sleep(Duration duration, CancellationToken token)
    {
        return sleepUntil(now() + duration, std::move(token));
    }
};

// Seconds as the clock's duration, for the many waits given in fractions of a second.
constexpr Clock::Duration secondsDuration(double seconds)
{
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
}
