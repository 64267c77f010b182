#pragma once

#include "Support/Clock.h"
#include "Support/Wakeup.h"

#include <map>
#include <memory>

// A clock that moves only when a test advances it. Sleepers whose deadline has
// passed resume, in deadline order, from the next turn of the event loop.
class ManualClock final : public Clock {
public:
    Instant now() const override { return now_; }
    QCoro::Task<> sleepUntil(Instant deadline, CancellationToken token) override;

    void advance(Duration duration);
    std::size_t sleeperCount() const { return sleepers_.size(); }

private:
    Instant now_{};
    std::multimap<Instant, std::shared_ptr<Wakeup>> sleepers_;
};
