/*
 * Turns pointer movement into transitions: entering expands the panel, leaving compacts it. A
 * change in the expanded content's size starts a layout grace that holds back the compacting,
 * since the resize itself can move the panel's edge away from the pointer. Each further change
 * moves the deadline of the one running waiter, and when the grace runs out a held back exit is
 * carried out if it still applies.
 */
#include "TarrowSurface/Tarrow.h"

#include "Support/DetachedTask.h"
#include "TarrowKit/TarrowWaitDuration.h"

void Tarrow::updateHoverState(bool hovering, bool withinInteractionRegion)
{
    const bool inside = hovering && withinInteractionRegion;
    if (inside) {
        noteCompactActivity();
    }
    // An entry while hidden is not recorded, so the first inside update once the panel is visible
    // counts as the entry and expands it.
    if (state_() == TarrowState::hidden) {
        // A change of state can pass through hidden (expanded, hidden, compact) while the
        // pointer leaves: the exit is kept, or the next entry would look like no change.
        if (!inside && isHovering_()) {
            isHovering_ = false;
        }
        return;
    }
    if (inside == isHovering_()) {
        return;
    }
    isHovering_ = inside;
    if (hoverBehavior_.contains(TarrowHoverBehavior::hapticFeedback()) && environment_.haptics) {
        environment_.haptics->performAlignment();
    }
    // Entering expands whatever the grace or the stay-expanded policy says; those two only hold
    // back an exit. Either transition makes an earlier held back exit obsolete.
    if (inside || (!staysExpandedOnHoverExit_() && !isLayoutGraceActive_())) {
        hasDeferredHoverExitCompact_ = false;
        startTransitionOnCurrentScreen(inside ? TarrowState::expanded : TarrowState::compact);
        return;
    }
    // Held back: only an exit that the layout grace alone held back is carried out later.
    hasDeferredHoverExitCompact_ = !staysExpandedOnHoverExit_();
}

void Tarrow::noteExpandedContentSizeChange()
{
    if (state_() == TarrowState::expanded) {
        beginLayoutGrace();
    }
}

void Tarrow::beginLayoutGrace()
{
    const double duration = transitionConfiguration_.effectiveLayoutGraceDuration();
    if (!(duration > 0)) {
        endLayoutGrace();
        return;
    }
    // With a grace of 0.6 seconds, a second size change 0.4 seconds after the first ends it at 1.0
    // instead of 0.6.
    layoutGraceDeadline_ = environment_.clock.now() + TarrowWaitDuration::of(duration);
    if (!layoutGraceTask_) {
        CancellationToken token;
        layoutGraceTask_ = token;
        startDetached([this, watcher = lifetime_.watcher(), &clock = environment_.clock, token] {
            return runLayoutGraceWaiter(this, watcher, clock, token);
        });
    }
    if (!isLayoutGraceActive_()) {
        isLayoutGraceActive_ = true;
    }
}

QCoro::Task<> Tarrow::runLayoutGraceWaiter(Tarrow* tarrow, LifetimeGuard::Watcher watcher, Clock& clock,
                                           CancellationToken token)
{
    const bool reached =
        co_await sleepUntilMovableDeadline(tarrow, watcher, clock, token, &Tarrow::layoutGraceDeadline_);
    if (!reached) {
        co_return;
    }
    tarrow->layoutGraceDeadline_.reset();
    // Cleared before the flag changes, so an observer that begins a new grace in response gets a
    // new waiter.
    tarrow->layoutGraceTask_.reset();
    if (tarrow->isLayoutGraceActive_()) {
        tarrow->isLayoutGraceActive_ = false;
    }
    // Observers told of the flag's change may have destroyed the panel, hence the second look at
    // the watcher.
    if (watcher.isAlive()) {
        tarrow->resumeDeferredHoverExitCompact();
    }
}

void Tarrow::endLayoutGrace()
{
    layoutGraceDeadline_.reset();
    if (layoutGraceTask_) {
        layoutGraceTask_->cancel();
        layoutGraceTask_.reset();
    }
    if (isLayoutGraceActive_()) {
        isLayoutGraceActive_ = false;
    }
    // A grace ended here, unlike one that runs out, forgets the held back exit instead of
    // compacting.
    hasDeferredHoverExitCompact_ = false;
}

void Tarrow::resumeDeferredHoverExitCompact()
{
    if (!hasDeferredHoverExitCompact_) {
        return;
    }
    hasDeferredHoverExitCompact_ = false;
    // The situation may have changed during the grace: the exit is dropped if the pointer is back,
    // the panel is no longer expanded, it is now set to stay expanded, or a new grace has begun.
    if (state_() != TarrowState::expanded || isHovering_() || staysExpandedOnHoverExit_() || isLayoutGraceActive_()) {
        return;
    }
    startTransitionOnCurrentScreen(TarrowState::compact);
}

void Tarrow::callHook(TarrowState state)
{
    const Hook* hook = nullptr;
    switch (state) {
    case TarrowState::expanded: hook = &onExpand_; break;
    case TarrowState::compact: hook = &onCompact_; break;
    case TarrowState::hidden: hook = &onHide_; break;
    }
    if (hook && *hook) {
        // A hook may replace itself while it runs.
        const Hook call = *hook;
        call();
    }
}
