/*
 * Keeps one deadline and one action, with a single coroutine sleeping until they fall due. Arming
 * writes both and starts a worker only when none is running; the running one reads the deadline
 * afresh at each wake-up. Cancelling clears them and cancels the worker's token, so a later arm
 * starts a new worker with its own token.
 */
#include "TarrowKit/App/TarrowUnattendedExpansionController.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"

#include <algorithm>

TarrowUnattendedExpansionController::TarrowUnattendedExpansionController(Clock& clock) : clock_(clock) {}

TarrowUnattendedExpansionController::~TarrowUnattendedExpansionController()
{
    cancel();
}

void TarrowUnattendedExpansionController::arm(Clock::Duration after, std::function<void()> onTimeout)
{
    deadline_ = clock_.now() + std::max(after, Clock::Duration::zero());
    timeoutAction_ = std::move(onTimeout);
    if (worker_) {
        return;
    }
    worker_ = CancellationToken();
    startDetached([this, watcher = lifetime_.watcher(), token = *worker_] { return runWorker(this, watcher, token); });
}

void TarrowUnattendedExpansionController::cancel()
{
    deadline_.reset();
    timeoutAction_ = nullptr;
    if (auto worker = std::exchange(worker_, std::nullopt)) {
        worker->cancel();
    }
}

QCoro::Task<> TarrowUnattendedExpansionController::runWorker(TarrowUnattendedExpansionController* controller,
                                                             LifetimeGuard::Watcher watcher, CancellationToken token)
{
    while (true) {
        // The token comes first because a cancelled worker may wake after a new arm has set the
        // deadline again. The watcher is asked before the controller is touched, since it may be
        // gone.
        if (token.isCancelled() || !watcher.isAlive() || !controller->deadline_) {
            co_return;
        }
        Clock& clock = controller->clock_;
        // Armed for 10 s at time 0 and again for 10 s at time 4, the worker wakes at 10, finds 4 s
        // left and sleeps until 14.
        const Clock::Duration remaining = *controller->deadline_ - clock.now();
        if (remaining <= Clock::Duration::zero()) {
            break;
        }
        try {
            co_await clock.sleepUntil(clock.now() + remaining, token);
        } catch (const CancellationError&) {
            co_return;
        }
    }
    // State is cleared before the action runs, so the action may arm again and get a fresh worker.
    auto action = std::exchange(controller->timeoutAction_, nullptr);
    controller->deadline_.reset();
    controller->worker_.reset();
    if (action) {
        action();
    }
}
