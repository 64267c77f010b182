#pragma once

#include "Support/Clock.h"

#include <memory>

// The clock on CLOCK_BOOTTIME: it counts through suspend, and its sleeps wait on a timerfd
// of that clock, which Qt's own timers are not. All sleeps share one timerfd, armed for the
// earliest deadline, so a sleep costs no descriptor or notifier of its own (animations sleep
// once a frame). Sleeps are made and resumed on the main thread.
class BootTimeClock final : public Clock {
public:
    BootTimeClock();
    ~BootTimeClock() override;
    BootTimeClock(const BootTimeClock&) = delete;
    BootTimeClock& operator=(const BootTimeClock&) = delete;

    Instant now() const override;
    QCoro::Task<> sleepUntil(Instant deadline, CancellationToken token) override;

private:
    class Sleepers;
    // Shared with the sleeps under way, which may outlive the clock.
    std::shared_ptr<Sleepers> sleepers_;
};
