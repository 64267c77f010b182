#pragma once

#include "DoubleCopyKit/RepeatingTimer.h"
#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"

#include <cstdint>
#include <optional>

// A polling timer that sleeps while there is nothing to see. Its ticks keep the grid a
// continuous timer started with it would have (every interval from `start`), but only
// the first grid tick after a change of `changes`, or after `requestTick`, fires; changes
// before that tick fire it once. So the poller sees what continuous polling would show
// it, and an idle process never wakes up. Main thread only.
class ChangeDrivenTimer final : public RepeatingTimer {
public:
    // The clock and the published counter must outlive the timer.
    ChangeDrivenTimer(Clock& clock, Published<std::int64_t>& changes);
    ~ChangeDrivenTimer() override;

    void start(double intervalSeconds, std::function<void()> onTick) override;
    void stop() override;
    bool isRunning() const override { return static_cast<bool>(onTick_); }
    void requestTick() override;

private:
    static QCoro::Task<> waitForTick(ChangeDrivenTimer* timer, LifetimeGuard::Watcher watcher, Clock::Instant tick,
                                     CancellationToken token);
    void cancelPendingTick();

    Clock& clock_;
    Published<std::int64_t>& changes_;
    std::optional<Subscription> subscription_;
    std::function<void()> onTick_;
    Clock::Duration interval_{};
    Clock::Instant gridStart_{};
    std::optional<CancellationToken> pendingTick_;
    LifetimeGuard lifetime_;
};
