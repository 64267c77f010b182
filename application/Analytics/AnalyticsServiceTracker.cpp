/*
 * Passes events to the analytics client and decides when to flush them. track() counts each event;
 * the first of a batch starts a detached timer, and either its end or a full batch flushes and
 * sets the count to zero. scheduledFlush_ holds the running timer's token, so at most one timer
 * counts at a time.
 */
#include "Analytics/AnalyticsServiceTracker.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"

// client_ is declared before superProperties_, so the map is copied for the client before it is
// moved into the member. Reversing the two would give the client a moved-from map.
AnalyticsServiceTracker::AnalyticsServiceTracker(bool isEnabled, std::map<std::string, std::string> superProperties,
                                                 const AnalyticsClientFactory& makeClient, Clock& clock)
    : client_(makeClient(AnalyticsClientConfiguration{.optedOutByDefault = false, .superProperties = superProperties})),
      superProperties_(std::move(superProperties)), clock_(clock), isEnabled_(isEnabled)
{
    client_->setUsesIPAddressForGeolocation(false);
    if (!isEnabled_) {
        client_->optOut();
    } else if (client_->hasOptedOut()) {
        optIn();
    }
}

AnalyticsServiceTracker::~AnalyticsServiceTracker()
{
    cancelScheduledFlush();
}

void AnalyticsServiceTracker::setEnabled(bool enabled)
{
    if (enabled == isEnabled_) {
        return;
    }
    isEnabled_ = enabled;
    // The count and timer go with the opt-out, so a later switch-on starts a new batch with its
    // own deadline.
    if (!enabled) {
        client_->optOut();
        cancelScheduledFlush();
        pendingEventCount_ = 0;
    } else if (client_->hasOptedOut()) {
        optIn();
    }
}

void AnalyticsServiceTracker::optIn()
{
    // Registered first, so the properties are in place before an event can be accepted again.
    client_->registerSuperProperties(superProperties_);
    client_->optIn();
}

void AnalyticsServiceTracker::track(const AnalyticsEvent& event)
{
    if (!isEnabled_ || client_->hasOptedOut()) {
        return;
    }
    client_->track(event.name, event.properties);
    scheduleFlush();
}

void AnalyticsServiceTracker::scheduleFlush()
{
    ++pendingEventCount_;
    if (pendingEventCount_ >= batchSize) {
        flushNow();
        return;
    }
    // Later events do not move the deadline: with events at 0, 10 and 59 seconds, the flush still
    // comes at 60.
    if (scheduledFlush_) {
        return;
    }
    const CancellationToken token;
    scheduledFlush_ = token;
    const auto deadline = clock_.now() + batchInterval;
    startDetached([this, watcher = guard_.watcher(), clock = &clock_, deadline, token] {
        return runScheduledFlush(this, watcher, clock, deadline, token);
    });
}

// Static, because the tracker may be destroyed during the sleep: `tracker` is used only after the
// watcher reports it alive.
QCoro::Task<> AnalyticsServiceTracker::runScheduledFlush(AnalyticsServiceTracker* tracker,
                                                         LifetimeGuard::Watcher watcher, Clock* clock,
                                                         Clock::Instant deadline, CancellationToken token)
{
    if (!watcher.isAlive() || token.isCancelled()) {
        co_return;
    }
    try {
        co_await clock->sleepUntil(deadline, token);
    } catch (const CancellationError&) {
        co_return;
    }
    if (watcher.isAlive() && !token.isCancelled()) {
        // Not cancelled: the scheduled flush is still this one.
        tracker->scheduledFlushEnded();
    }
}

void AnalyticsServiceTracker::scheduledFlushEnded()
{
    // Cleared first, so the next event can start a new timer.
    scheduledFlush_.reset();
    if (pendingEventCount_ > 0 && isEnabled_ && !client_->hasOptedOut()) {
        pendingEventCount_ = 0;
        client_->flush();
    }
}

void AnalyticsServiceTracker::flushNow()
{
    cancelScheduledFlush();
    if (pendingEventCount_ <= 0 || !isEnabled_ || client_->hasOptedOut()) {
        return;
    }
    pendingEventCount_ = 0;
    client_->flush();
}

void AnalyticsServiceTracker::cancelScheduledFlush()
{
    if (scheduledFlush_) {
        scheduledFlush_->cancel();
        scheduledFlush_.reset();
    }
}
