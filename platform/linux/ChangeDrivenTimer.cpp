/*
 * Turns changes and explicit requests into ticks on a fixed grid. A request starts one detached
 * wait for the next grid point, and further requests are dropped while it is pending. Stopping
 * cancels that wait, and starting again lays a new grid.
 */
#include "linux/ChangeDrivenTimer.h"

#include "Support/DetachedTask.h"

ChangeDrivenTimer::ChangeDrivenTimer(Clock& clock, Published<std::int64_t>& changes) : clock_(clock), changes_(changes)
{
}

ChangeDrivenTimer::~ChangeDrivenTimer()
{
    stop();
}

void ChangeDrivenTimer::start(double intervalSeconds, std::function<void()> onTick)
{
    stop();
    onTick_ = std::move(onTick);
    interval_ = secondsDuration(intervalSeconds);
    gridStart_ = clock_.now();
    subscription_ = changes_.observe([this](const std::int64_t&) { requestTick(); });
}

void ChangeDrivenTimer::stop()
{
    subscription_.reset();
    cancelPendingTick();
    onTick_ = nullptr;
}

void ChangeDrivenTimer::requestTick()
{
    if (!onTick_ || pendingTick_ || interval_ <= Clock::Duration::zero()) {
        return;
    }
    const auto sinceStart = clock_.now() - gridStart_;
    // Rounds down, then the next line adds one: 1.2 s into a 0.5 s grid, 2 ticks have passed and
    // the next is at 1.5 s. A request exactly on a grid point waits for the following one.
    const auto ticksPassed = sinceStart.count() < 0 ? 0 : sinceStart / interval_;
    const auto tick = gridStart_ + interval_ * (ticksPassed + 1);
    const CancellationToken token;
    pendingTick_ = token;
    startDetached([timer = this, watcher = lifetime_.watcher(), tick, token] {
        return waitForTick(timer, watcher, tick, token);
    });
}

QCoro::Task<> ChangeDrivenTimer::waitForTick(ChangeDrivenTimer* timer, LifetimeGuard::Watcher watcher,
                                             Clock::Instant tick, CancellationToken token)
{
    try {
        if (token.isCancelled()) {
            co_return;
        }
        co_await timer->clock_.sleepUntil(tick, token);
    } catch (...) {
        // Stopped or restarted: the tick is void.
        co_return;
    }
    if (!watcher.isAlive() || token.isCancelled()) {
        co_return;
    }
    // Cleared before the callback, so a request made inside it can schedule the next tick.
    timer->pendingTick_.reset();
    if (timer->onTick_) {
        // A copy, because the callback may stop the timer and so clear `onTick_`.
        const auto onTick = timer->onTick_;
        onTick();
    }
}

void ChangeDrivenTimer::cancelPendingTick()
{
    if (pendingTick_) {
        pendingTick_->cancel();
        pendingTick_.reset();
    }
}
