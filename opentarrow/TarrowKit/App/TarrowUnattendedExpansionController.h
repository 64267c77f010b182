#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"

#include <functional>
#include <optional>

// A re-armable one-shot deadline: arming it again moves the deadline instead of starting a
// second wait. One worker waits on the clock for the deadline it saw last, so a later deadline
// makes it wait again when it wakes, and an earlier one takes effect at the wake-up already
// planned. Main thread only; the clock must outlive the controller.
class TarrowUnattendedExpansionController {
public:
    explicit TarrowUnattendedExpansionController(Clock& clock);
    TarrowUnattendedExpansionController(const TarrowUnattendedExpansionController&) = delete;
    TarrowUnattendedExpansionController& operator=(const TarrowUnattendedExpansionController&) = delete;
    ~TarrowUnattendedExpansionController();

    // Runs `onTimeout` once, `after` from now (a negative duration counts as zero), on the main
    // thread; replaces an action not yet run.
    void arm(Clock::Duration after, std::function<void()> onTimeout);
    // Disarms; the action does not run.
    void cancel();

    bool isArmed() const { return deadline_.has_value(); }

private:
    static QCoro::Task<> runWorker(TarrowUnattendedExpansionController* controller, LifetimeGuard::Watcher watcher,
                                   CancellationToken token);

    Clock& clock_;
    std::optional<Clock::Instant> deadline_;
    // Stands for the running worker: cancelling it ends the worker.
    std::optional<CancellationToken> worker_;
    std::function<void()> timeoutAction_;
    LifetimeGuard lifetime_;
};
