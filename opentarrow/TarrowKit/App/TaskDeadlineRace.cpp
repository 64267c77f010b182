/*
 * Starts the work and a timer as two detached coroutines and suspends the caller until one of
 * them, or the caller's cancellation, reaches resolve(). The first call there records the outcome,
 * takes the wakeup and both tokens out of the shared fields under the lock, then cancels and
 * resumes outside it. The coroutines hold the race weakly, so one that ends late neither keeps it
 * alive nor changes the result.
 */
#include "TarrowKit/App/TaskDeadlineRace.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"
#include "Support/Wakeup.h"

std::shared_ptr<TaskDeadlineRace> TaskDeadlineRace::make(Clock& clock)
{
    return std::shared_ptr<TaskDeadlineRace>(new TaskDeadlineRace(clock));
}

QCoro::Task<TaskDeadlineRace::Outcome> TaskDeadlineRace::run(Clock::Duration timeout, CancellationToken caller,
                                                             Work work)
{
    // Keeps the race alive across the wait, as the work, the timer and the cancellation callback
    // hold only weak references.
    auto self = shared_from_this();
    auto continuation = Wakeup::make();
    {
        std::lock_guard lock(lock_);
        // Stored before the cancellation callback is registered, because that callback may resolve
        // at once and needs a wakeup to resume.
        continuation_ = continuation;
    }
    // Runs at once when the caller is already cancelled, deciding before `start`.
    const CancellationRegistration cancellation = caller.onCancel([race = weak_from_this()] {
        if (auto alive = race.lock()) {
            alive->resolve(Outcome::cancelled);
        }
    });
    start(timeout, caller, std::move(work));
    co_await continuation->wait();
    std::lock_guard lock(lock_);
    co_return *outcome_;
}

void TaskDeadlineRace::start(Clock::Duration timeout, const CancellationToken& caller, Work work)
{
    std::shared_ptr<Wakeup> decided;
    {
        std::lock_guard lock(lock_);
        // With an outcome already decided, neither the work nor the timer is started.
        if (outcome_) {
            decided = std::exchange(continuation_, nullptr);
        } else {
            // A child token lets a timeout cancel the work without cancelling the caller.
            const CancellationToken workToken = caller.makeChild();
            const CancellationToken timerToken;
            workTask_ = workToken;
            timerTask_ = timerToken;
            const Clock::Instant deadline = clock_.now() + timeout;
            startDetached([race = weak_from_this(), work = std::move(work), workToken]() mutable {
                return runWork(std::move(race), std::move(work), workToken);
            });
            startDetached([race = weak_from_this(), clock = &clock_, deadline, timerToken] {
                return runTimer(race, clock, deadline, timerToken);
            });
        }
    }
    if (decided) {
        decided->resume();
    }
}

void TaskDeadlineRace::resolve(Outcome outcome)
{
    std::shared_ptr<Wakeup> continuation;
    std::optional<CancellationToken> workTask;
    std::optional<CancellationToken> timerTask;
    {
        std::lock_guard lock(lock_);
        // Later outcomes are dropped: if the timer fires first and the work finishes afterwards,
        // the result stays timedOut.
        if (outcome_) {
            return;
        }
        outcome_ = outcome;
        continuation = std::exchange(continuation_, nullptr);
        workTask = std::exchange(workTask_, std::nullopt);
        timerTask = std::exchange(timerTask_, std::nullopt);
    }
    // Completed work has already ended, so its token is left alone; the timer is cancelled below
    // so that its sleep does not linger.
    if (workTask && (outcome == Outcome::timedOut || outcome == Outcome::cancelled)) {
        workTask->cancel();
    }
    if (timerTask) {
        timerTask->cancel();
    }
    if (continuation) {
        continuation->resume();
    }
}

QCoro::Task<> TaskDeadlineRace::runWork(std::weak_ptr<TaskDeadlineRace> race, Work work, CancellationToken token)
{
    if (token.isCancelled()) {
        co_return;
    }
    try {
        co_await work(token);
    } catch (const CancellationError&) {
        // Work that ends by cancellation does not count as completed, so the outcome is left to
        // the timer or the caller's cancellation.
        co_return;
    } catch (...) {
        // A failed preparation still ends the wait: the caller goes on as if it had finished.
    }
    if (auto alive = race.lock()) {
        alive->resolve(Outcome::completed);
    }
}

QCoro::Task<> TaskDeadlineRace::runTimer(std::weak_ptr<TaskDeadlineRace> race, Clock* clock, Clock::Instant deadline,
                                         CancellationToken token)
{
    try {
        co_await clock->sleepUntil(deadline, token);
    } catch (const CancellationError&) {
        co_return;
    }
    if (auto alive = race.lock()) {
        alive->resolve(Outcome::timedOut);
    }
}
