/*
 * Parks each sleep as a wakeup under its deadline until time is moved past it.
 */
#include "fake/ManualClock.h"

#include <map>

QCoro::Task<> ManualClock::sleepUntil(Instant deadline, CancellationToken token)
{
    token.throwIfCancelled();
    if (deadline <= now_) {
        co_return;
    }
    auto wakeup = Wakeup::make();
    sleepers_.emplace(deadline, wakeup);
    auto registration = token.onCancel([wakeup] { wakeup->cancel(); });
    try {
        co_await wakeup->wait();
    } catch (...) {
        // Only a wait that throws has to take its entry out here; `advance` erases the ones it
        // resumes before resuming them.
        std::erase_if(sleepers_, [&](const auto& entry) { return entry.second == wakeup; });
        throw;
    }
}

void ManualClock::advance(Duration duration)
{
    now_ = now_ + duration;
    while (!sleepers_.empty() && sleepers_.begin()->first <= now_) {
        auto wakeup = sleepers_.begin()->second;
        sleepers_.erase(sleepers_.begin());
        wakeup->resume();
    }
}
