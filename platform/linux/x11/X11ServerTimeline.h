#pragma once

#include "Support/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>

// Places the X server's event times on the clock. Two events lie as far apart as the
// server's times say, however late either was handed over (a main thread held up by a long
// read or a heavy layout): the offset between the two clocks is the least seen between
// receiving an event and its server time. The server's clock stands still while the
// computer is suspended and ours runs on, so the offset grows by the time spent suspended.
// Main thread only; the clock must outlive it.
class X11ServerTimeline {
public:
    // The time the computer has spent suspended since it started.
    using SuspendedTime = std::function<Clock::Duration()>;

    explicit X11ServerTimeline(Clock& clock, SuspendedTime suspendedTime = suspendedSinceBoot);

    // CLOCK_BOOTTIME less CLOCK_MONOTONIC.
    static Clock::Duration suspendedSinceBoot();

    // The instant of an event the server stamped `serverTime` (milliseconds, wrapping after
    // 32 bits), received now; events are placed in the order the server sent them.
    Clock::Instant place(std::uint32_t serverTime);

private:
    Clock& clock_;
    SuspendedTime suspendedTime_;
    // The server's time of the last event, carried past its 32 bits.
    std::optional<std::uint32_t> lastServerTime_;
    std::int64_t serverMilliseconds_ = 0;
    std::optional<Clock::Duration> offset_;
    Clock::Duration suspendedBefore_{};
};
