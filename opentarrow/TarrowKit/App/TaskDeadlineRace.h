#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Wakeup;

// Runs one piece of work against a timeout and tells which came first: the work finished, the
// time ran out, or the waiting caller was cancelled. The first decision wins. The work is never
// interrupted but through its token, which is cancelled when the time runs out or the caller is
// cancelled; after a timeout the caller goes on while the work may still run.
// Held by a std::shared_ptr (make it with `make()`); one race serves one `run`. The outcome may
// be decided from any thread; the caller always resumes on the main thread.
class TaskDeadlineRace : public std::enable_shared_from_this<TaskDeadlineRace> {
public:
    enum class Outcome { completed, timedOut, cancelled };
    // Runs on the main thread; ends when its token is cancelled, on its own terms.
    using Work = std::function<QCoro::Task<>(CancellationToken)>;

    // The clock must outlive the race's timer.
    static std::shared_ptr<TaskDeadlineRace> make(Clock& clock);
    TaskDeadlineRace(const TaskDeadlineRace&) = delete;
    TaskDeadlineRace& operator=(const TaskDeadlineRace&) = delete;

    // The work gets a child of `caller`. Cancelling `caller`, before or during the wait, gives
    // `cancelled`.
    QCoro::Task<Outcome> run(Clock::Duration timeout, CancellationToken caller, Work work);

private:
    explicit TaskDeadlineRace(Clock& clock) : clock_(clock) {}

    void start(Clock::Duration timeout, const CancellationToken& caller, Work work);
    void resolve(Outcome outcome);
    static QCoro::Task<> runWork(std::weak_ptr<TaskDeadlineRace> race, Work work, CancellationToken token);
    static QCoro::Task<> runTimer(std::weak_ptr<TaskDeadlineRace> race, Clock* clock, Clock::Instant deadline,
                                  CancellationToken token);

    Clock& clock_;
    // Guards the four fields below; never held while resuming the caller or cancelling.
    std::mutex lock_;
    std::optional<Outcome> outcome_;
    std::shared_ptr<Wakeup> continuation_;
    // Stand for the running work and timer: cancelling one ends it.
    std::optional<CancellationToken> workTask_;
    std::optional<CancellationToken> timerTask_;
};
