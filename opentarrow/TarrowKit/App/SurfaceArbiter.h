#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"
#include "TarrowKit/App/TarrowSurfaceClaim.h"
#include "TarrowKit/App/TarrowSurfaceToken.h"
#include "TarrowKit/TarrowState.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Decides which transient presentation claims are admitted and stacks them by priority; puts the
// panel back where it was before the first claim once the last one ends, unless the user has
// taken the panel over meanwhile; ends claims that outlive their maximum duration. Every claim
// step runs on the owner's serial queue, in order with the owner's own moves, so `begin` and
// `end` must not be awaited from inside an operation of that queue: they would wait for
// themselves. Main thread only; the clock must outlive the arbiter.
class SurfaceArbiter {
public:
    using SerialOperation = std::function<QCoro::Task<>()>;

    // What the arbiter needs of its owner, each an answer of the moment.
    struct Owner {
        std::function<bool()> isUserEngaged;
        std::function<std::string()> activeModuleID;
        std::function<TarrowState()> currentState;
        // Runs the operation on the owner's serial queue and finishes when it has run.
        std::function<QCoro::Task<>(SerialOperation)> runSerial;
        std::function<QCoro::Task<>()> expand;
        std::function<QCoro::Task<>()> compact;
        std::function<QCoro::Task<>()> hide;
    };

    SurfaceArbiter(Clock& clock, Owner owner);
    SurfaceArbiter(const SurfaceArbiter&) = delete;
    SurfaceArbiter& operator=(const SurfaceArbiter&) = delete;
    ~SurfaceArbiter();

    // Admits the claim and expands the panel, or refuses it (none). Claims from a module that is
    // not shown must be urgent; none is admitted while the user is engaged; a claim joins others
    // only above a lower priority.
    QCoro::Task<std::optional<TarrowSurfaceToken>> begin(TarrowSurfaceClaim claim);
    // Ends a live claim; ending the last one restores the panel. Other tokens change nothing.
    QCoro::Task<> end(TarrowSurfaceToken token);
    // Drops the module's claims at once without moving the panel (the module is being left).
    void invalidateClaims(const std::string& moduleID);

    // The line printed when a claim outlives its maximum duration.
    static std::string watchdogLine(const std::string& moduleID, Clock::Duration maxDuration);

private:
    struct Entry {
        TarrowSurfaceToken token;
        TarrowSurfaceClaim claim;
    };

    static QCoro::Task<> admit(SurfaceArbiter* arbiter, LifetimeGuard::Watcher watcher, TarrowSurfaceClaim claim,
                               std::shared_ptr<std::optional<TarrowSurfaceToken>> result);
    static QCoro::Task<> release(SurfaceArbiter* arbiter, LifetimeGuard::Watcher watcher, TarrowSurfaceToken token);
    static QCoro::Task<> runWatchdog(SurfaceArbiter* arbiter, LifetimeGuard::Watcher watcher, Clock::Instant deadline,
                                     CancellationToken cancellation, TarrowSurfaceToken token, std::string moduleID,
                                     Clock::Duration maxDuration);
    void armWatchdog(TarrowSurfaceToken token, const TarrowSurfaceClaim& claim);
    void stopWatchdog(TarrowSurfaceToken token);

    Clock& clock_;
    Owner owner_;
    // Oldest first; the last is the top. Priorities rise strictly towards the top.
    std::vector<Entry> stack_;
    std::set<TarrowSurfaceToken> liveTokens_;
    // The panel's state when the stack went from empty to not empty.
    std::optional<TarrowState> baseRestoreState_;
    // Cancelling one stops that claim's watchdog.
    std::map<TarrowSurfaceToken, CancellationToken> watchdogs_;
    int nextToken_ = 0;
    LifetimeGuard lifetime_;
};
