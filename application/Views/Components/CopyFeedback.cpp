/*
 * Switches a copied look on and lets a detached coroutine switch it off after a wait on the clock.
 * Each copy cancels the pending wait and starts its own, so copies at 0 s and 0.5 s end the look
 * at 1.2 s. The callback runs on real changes, not on repeats.
 */
#include "Views/Components/CopyFeedback.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"

#include <utility>

CopyFeedback::CopyFeedback(Clock& clock, std::function<void(bool)> changed)
    : clock_(clock), changed_(std::move(changed))
{
}

CopyFeedback::~CopyFeedback()
{
    cancelReset();
}

void CopyFeedback::copySucceeded()
{
    cancelReset();
    set(true, true);
    resetTask_ = CancellationToken();
    const Clock::Instant deadline = clock_.now() + copiedLookDuration;
    // The values go in as coroutine parameters, which live in its frame; captures would be gone
    // once the lambda is destroyed.
    startDetached([this, deadline, watcher = lifetime_.watcher(), token = *resetTask_] {
        return resetAt(this, deadline, watcher, token);
    });
}

void CopyFeedback::disappear()
{
    cancelReset();
    set(false, false);
}

QCoro::Task<> CopyFeedback::resetAt(CopyFeedback* feedback, Clock::Instant deadline, LifetimeGuard::Watcher watcher,
                                    CancellationToken token)
{
    if (token.isCancelled() || !watcher.isAlive()) {
        co_return;
    }
    try {
        co_await feedback->clock_.sleepUntil(deadline, token);
    } catch (const CancellationError&) {
        co_return;
    }
    // Checked again because the object may have been destroyed or a newer copy made during the
    // wait. `feedback` mustn't be touched before this.
    if (token.isCancelled() || !watcher.isAlive()) {
        co_return;
    }
    feedback->resetTask_.reset();
    feedback->set(false, true);
}

void CopyFeedback::cancelReset()
{
    // Empties the member before cancelling, so the cancelled token is no longer the current one.
    if (auto task = std::exchange(resetTask_, std::nullopt)) {
        task->cancel();
    }
}

void CopyFeedback::set(bool copied, bool animated)
{
    if (copied_ == copied) {
        return;
    }
    copied_ = copied;
    if (changed_) {
        changed_(animated);
    }
}
