/*
 * Decides which claims may hold the panel and restores the panel when the last one ends. begin()
 * and end() hand admit and release to the owner's runSerial. An admitted claim goes on `stack_`,
 * its token into `liveTokens_` and, if it has a time limit, a watchdog into `watchdogs_`, which
 * ends the claim through end(). `baseRestoreState_` holds the panel's state from before the first
 * claim until the stack empties.
 */
#include "TarrowKit/App/SurfaceArbiter.h"

#include "TarrowKit/App/TarrowConsoleLine.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"

#include <QDebug>

#include <algorithm>
#include <cstdio>

SurfaceArbiter::SurfaceArbiter(Clock& clock, Owner owner) : clock_(clock), owner_(std::move(owner)) {}

// Watchdogs run detached and can outlast the arbiter, so they are told to stop here.
SurfaceArbiter::~SurfaceArbiter()
{
    for (auto& [token, watchdog] : watchdogs_) {
        watchdog.cancel();
    }
}

QCoro::Task<std::optional<TarrowSurfaceToken>> SurfaceArbiter::begin(TarrowSurfaceClaim claim)
{
    // Shared with the queued operation, which fills it in; it stays empty when the claim is
    // refused.
    auto result = std::make_shared<std::optional<TarrowSurfaceToken>>();
    // Named, not temporaries of the co_await expression: GCC 12 destroys those twice.
    SerialOperation admission = [arbiter = this, watcher = lifetime_.watcher(), claim = std::move(claim), result] {
        return admit(arbiter, watcher, claim, result);
    };
    QCoro::Task<> admitted = owner_.runSerial(std::move(admission));
    co_await std::move(admitted);
    co_return *result;
}

QCoro::Task<> SurfaceArbiter::end(TarrowSurfaceToken token)
{
    SerialOperation release = [arbiter = this, watcher = lifetime_.watcher(), token] {
        return SurfaceArbiter::release(arbiter, watcher, token);
    };
    QCoro::Task<> released = owner_.runSerial(std::move(release));
    co_await std::move(released);
}

// Static, with a watcher, because the arbiter may be gone by the time the queue reaches this; the
// pointer is used only after the check.
QCoro::Task<> SurfaceArbiter::admit(SurfaceArbiter* arbiter, LifetimeGuard::Watcher watcher, TarrowSurfaceClaim claim,
                                    std::shared_ptr<std::optional<TarrowSurfaceToken>> result)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    if (claim.moduleID != arbiter->owner_.activeModuleID() && claim.priority < TarrowSurfacePriority::urgent) {
        co_return;
    }
    if (arbiter->owner_.isUserEngaged()) {
        co_return;
    }
    // Only a strictly higher priority goes on top, so priorities rise from bottom to top and the
    // last entry is the highest. A second urgent claim over an urgent one is refused.
    if (arbiter->stack_.empty()) {
        arbiter->baseRestoreState_ = arbiter->owner_.currentState();
    } else if (arbiter->stack_.back().claim.priority >= claim.priority) {
        co_return;
    }
    const TarrowSurfaceToken token{arbiter->nextToken_++};
    arbiter->stack_.push_back(Entry{token, claim});
    arbiter->liveTokens_.insert(token);
    arbiter->armWatchdog(token, claim);
    *result = token;
    // The copy lives in the coroutine's frame, so the function object survives if the arbiter goes
    // while it runs.
    const auto expand = arbiter->owner_.expand;
    co_await expand();
}

QCoro::Task<> SurfaceArbiter::release(SurfaceArbiter* arbiter, LifetimeGuard::Watcher watcher, TarrowSurfaceToken token)
{
    // Erasing doubles as the test: a token ended before or invalidated is no longer there, so
    // ending it again does nothing.
    if (!watcher.isAlive() || arbiter->liveTokens_.erase(token) == 0) {
        co_return;
    }
    arbiter->stopWatchdog(token);
    auto& stack = arbiter->stack_;
    const auto entry = std::ranges::find(stack, token, &Entry::token);
    if (entry == stack.end()) {
        co_return;
    }
    stack.erase(entry);
    // With claims A and B held, ending A moves nothing; ending B then returns the panel to its
    // state from before A.
    if (!stack.empty()) {
        co_return;
    }
    // Cleared even if the panel then stays put, so the next first claim records a fresh state.
    const std::optional<TarrowState> restoreState = std::exchange(arbiter->baseRestoreState_, std::nullopt);
    if (arbiter->owner_.isUserEngaged()) {
        co_return;
    }
    if (restoreState == TarrowState::expanded) {
        co_return;
    }
    const auto move = restoreState == TarrowState::hidden ? arbiter->owner_.hide : arbiter->owner_.compact;
    co_await move();
}

void SurfaceArbiter::invalidateClaims(const std::string& moduleID)
{
    // Drops the claims without moving the panel. With their tokens gone from `liveTokens_`, a
    // later end() for them has no effect.
    std::erase_if(stack_, [&](const Entry& entry) {
        if (entry.claim.moduleID != moduleID) {
            return false;
        }
        liveTokens_.erase(entry.token);
        stopWatchdog(entry.token);
        return true;
    });
    if (stack_.empty()) {
        baseRestoreState_.reset();
    }
}

void SurfaceArbiter::armWatchdog(TarrowSurfaceToken token, const TarrowSurfaceClaim& claim)
{
    if (!claim.maxDuration) {
        return;
    }
    const CancellationToken cancellation;
    watchdogs_.emplace(token, cancellation);
    // The deadline counts from admission: a claim admitted at 10 s with a 5 s limit is due at 15
    // s, however long the panel takes to expand.
    startDetached([arbiter = this, watcher = lifetime_.watcher(), deadline = clock_.now() + *claim.maxDuration,
                   cancellation, token, moduleID = claim.moduleID, maxDuration = *claim.maxDuration] {
        return runWatchdog(arbiter, watcher, deadline, cancellation, token, moduleID, maxDuration);
    });
}

void SurfaceArbiter::stopWatchdog(TarrowSurfaceToken token)
{
    if (const auto watchdog = watchdogs_.find(token); watchdog != watchdogs_.end()) {
        watchdog->second.cancel();
        watchdogs_.erase(watchdog);
    }
}

QCoro::Task<> SurfaceArbiter::runWatchdog(SurfaceArbiter* arbiter, LifetimeGuard::Watcher watcher,
                                          Clock::Instant deadline, CancellationToken cancellation,
                                          TarrowSurfaceToken token, std::string moduleID, Clock::Duration maxDuration)
{
    try {
        if (!watcher.isAlive()) {
            co_return;
        }
        // The arbiter can go during this sleep, hence the second check before the pointer is used
        // again.
        co_await arbiter->clock_.sleepUntil(deadline, cancellation);
        if (!watcher.isAlive()) {
            co_return;
        }
        std::fputs((watchdogLine(moduleID, maxDuration) + "\n").c_str(), stdout);
        std::fflush(stdout);
        // Ending the claim stops this very watchdog: a cancellation from here on means done.
        co_await arbiter->end(token);
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
        // Nothing awaits a detached task, so the failure is logged here.
        qWarning("SurfaceArbiter watchdog: ending the claim from '%s' failed: %s", moduleID.c_str(), error.what());
    }
}

std::string SurfaceArbiter::watchdogLine(const std::string& moduleID, Clock::Duration maxDuration)
{
    // The duration is converted to fractional seconds first: 1500 ms reaches the formatter as 1.5.
    return "[OpenTarrow] SurfaceArbiter watchdog: claim from '" + moduleID + "' exceeded "
           + TarrowConsoleLine::seconds(std::chrono::duration<double>(maxDuration).count())
           + " seconds; auto-releasing";
}
