#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"

#include <chrono>
#include <functional>
#include <optional>

// The copied look of a copy control: on after a successful copy, off 0.7 s (on the clock) after
// the last one. A new copy restarts the wait. A control that disappears goes back to idle at
// once, without animation, so one that comes back never stays "copied". Main thread only; the
// clock must outlive it.
class CopyFeedback {
public:
    static constexpr Clock::Duration copiedLookDuration = std::chrono::milliseconds(700);

    // `changed` runs whenever the look flips; `animated` is false when it must switch at once.
    CopyFeedback(Clock& clock, std::function<void(bool animated)> changed);
    ~CopyFeedback();
    CopyFeedback(const CopyFeedback&) = delete;
    CopyFeedback& operator=(const CopyFeedback&) = delete;

    bool isCopied() const { return copied_; }
    // Called after the clipboard accepted a copy.
    void copySucceeded();
    // Called when the control leaves the screen.
    void disappear();

private:
    static QCoro::Task<> resetAt(CopyFeedback* feedback, Clock::Instant deadline, LifetimeGuard::Watcher watcher,
                                 CancellationToken token);
    void cancelReset();
    void set(bool copied, bool animated);

    Clock& clock_;
    std::function<void(bool)> changed_;
    bool copied_ = false;
    std::optional<CancellationToken> resetTask_;
    LifetimeGuard lifetime_;
};
