#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/Wakeup.h"

#include <qcoro/qcorotask.h>

#include <memory>

// Wakes `wakeup` at `deadline`, or as soon as `token` is cancelled: the time limit a
// clipboard read waits out beside the owner's answer.
inline QCoro::Task<> wakeAtDeadline(Clock& clock, Clock::Instant deadline, CancellationToken token,
                                    std::shared_ptr<Wakeup> wakeup)
{
    try {
        co_await clock.sleepUntil(deadline, token);
    } catch (...) {
    }
    wakeup->resume();
}
