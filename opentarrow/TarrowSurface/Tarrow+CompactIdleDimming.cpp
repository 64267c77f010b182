/*
 * Dims the compact content once it has been idle for the configured delay and restores it on
 * activity. A change to compact shows the content in full and arms a deadline; activity moves that
 * deadline, and a single detached waiter sleeps until it and then lowers the opacity. Leaving
 * compact, or having no effective dimming, cancels the waiter and restores full opacity.
 */
#include "TarrowSurface/Tarrow.h"

#include "Support/DetachedTask.h"
#include "TarrowAnimation/TarrowTransaction.h"
#include "TarrowKit/TarrowWaitDuration.h"

#include <algorithm>

std::optional<TarrowCompactIdleDimming> Tarrow::effectiveCompactIdleDimming() const
{
    if (compactIdleDimming_ && compactIdleDimming_->dimsContent()) {
        return compactIdleDimming_;
    }
    return std::nullopt;
}

void Tarrow::noteCompactActivity()
{
    // Checked against the state last passed to handleCompactIdleDimmingStateChange, so activity in
    // the other states arms nothing.
    if (!effectiveCompactIdleDimming() || compactIdleDimmingSurfaceState_ != TarrowState::compact) {
        return;
    }
    restoreCompactContentForActivity();
    armCompactIdleDimmingDeadline();
}

void Tarrow::restoreCompactContentForActivity()
{
    if (const auto dimming = effectiveCompactIdleDimming()) {
        setCompactContentOpacity(1, dimming->restoreAnimation);
    }
}

void Tarrow::armCompactIdleDimmingDeadline()
{
    const auto dimming = effectiveCompactIdleDimming();
    if (!dimming) {
        return;
    }
    // Moved even while a waiter runs, which is how activity postpones the dimming: with a 5 second
    // delay, activity after 3 seconds puts it at 8.
    compactIdleDimmingDeadline_ = environment_.clock.now() + TarrowWaitDuration::of(dimming->delay);
    if (compactIdleDimmingTask_) {
        return;
    }
    CancellationToken token;
    compactIdleDimmingTask_ = token;
    startDetached([this, watcher = lifetime_.watcher(), &clock = environment_.clock, token] {
        return runCompactIdleDimmingDeadline(this, watcher, clock, token);
    });
}

QCoro::Task<> Tarrow::runCompactIdleDimmingDeadline(Tarrow* tarrow, LifetimeGuard::Watcher watcher, Clock& clock,
                                                    CancellationToken token)
{
    const bool reached =
        co_await sleepUntilMovableDeadline(tarrow, watcher, clock, token, &Tarrow::compactIdleDimmingDeadline_);
    // Leaves the fields alone: stopping has already reset them, and they may by now belong to a
    // newer waiter.
    if (!reached) {
        co_return;
    }
    tarrow->compactIdleDimmingDeadline_.reset();
    // Without this reset the next arming would take the finished waiter for a running one and
    // start none.
    tarrow->compactIdleDimmingTask_.reset();
    const auto dimming = tarrow->effectiveCompactIdleDimming();
    if (tarrow->compactIdleDimmingSurfaceState_ == TarrowState::compact && dimming) {
        tarrow->setCompactContentOpacity(std::clamp(dimming->dimmedOpacity, 0.0, 1.0), dimming->dimAnimation);
    }
}

void Tarrow::handleCompactIdleDimmingStateChange(TarrowState state)
{
    // Recorded even when dimming is off, since noteCompactActivity and the waiter compare against
    // it.
    compactIdleDimmingSurfaceState_ = state;
    if (!effectiveCompactIdleDimming()) {
        stopCompactIdleDimming();
        return;
    }
    if (state == TarrowState::compact) {
        setCompactContentOpacity(1, std::nullopt);
        armCompactIdleDimmingDeadline();
        return;
    }
    stopCompactIdleDimming();
}

void Tarrow::stopCompactIdleDimming()
{
    compactIdleDimmingDeadline_.reset();
    if (compactIdleDimmingTask_) {
        compactIdleDimmingTask_->cancel();
        compactIdleDimmingTask_.reset();
    }
    setCompactContentOpacity(1, std::nullopt);
}

void Tarrow::setCompactContentOpacity(double opacity, std::optional<TarrowAnimation> animation)
{
    // Skips assignments that change nothing, so no transaction is opened for them.
    if (compactContentOpacity_() == opacity) {
        return;
    }
    TarrowTransaction::with(std::move(animation), [&] { compactContentOpacity_ = opacity; });
}
