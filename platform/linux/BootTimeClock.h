#pragma once

#include "Support/Clock.h"

// The clock on CLOCK_BOOTTIME: it counts through suspend, and its sleeps are timerfds
// of that clock, which Qt's own timers are not.
class BootTimeClock final : public Clock {
public:
    Instant now() const override;
    QCoro::Task<> sleepUntil(Instant deadline, CancellationToken token) override;
};
