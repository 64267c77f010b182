/*
 * Plays feedback effects by publishing an event that a detached task removes after its duration. A
 * request made while the panel is hidden is kept as pending and published by replayPendingFeedback
 * with a new start date. The code also stores the two back swipe callbacks.
 */
#include "TarrowSurface/Tarrow.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"
#include "TarrowKit/TarrowWaitDuration.h"

#include <algorithm>

void Tarrow::playFeedback(TarrowFeedback effect, const QColor& tint, double duration, bool repeats)
{
    if (effect == TarrowFeedback::none || !TarrowFeedbackEvent::isPlayable(duration)) {
        return;
    }
    noteCompactActivity();
    TarrowFeedbackEvent event;
    event.id = Uuid::random();
    event.startedAt = environment_.currentDate();
    event.effect = effect;
    event.duration = duration;
    event.tint = tint;
    event.respectsReduceMotion = true;
    event.repeats = repeats;
    // Only the latest request is kept: a second one made while hidden replaces the first.
    if (state_() == TarrowState::hidden) {
        pendingFeedback_ = std::move(event);
        return;
    }
    setFeedbackEvent(std::move(event));
    pendingFeedback_.reset();
}

void Tarrow::setFeedbackEvent(TarrowFeedbackEvent event)
{
    if (!event.hasPlayableDuration()) {
        return;
    }
    // The previous event's timer is stopped first, as the new event gets its own or, when
    // repeating, none.
    if (feedbackClearTask_) {
        feedbackClearTask_->cancel();
        feedbackClearTask_.reset();
    }
    // Copied out because the event is moved from just below.
    const bool repeats = event.repeats;
    const double duration = event.duration;
    const Uuid id = event.id;
    feedbackEvent_ = std::move(event);
    // A repeating event gets no clearing task and stays until another event takes its place.
    if (repeats) {
        return;
    }
    CancellationToken token;
    feedbackClearTask_ = token;
    startDetached([this, watcher = lifetime_.watcher(), &clock = environment_.clock, duration, id, token] {
        return runFeedbackClear(this, watcher, clock, duration, id, token);
    });
}

QCoro::Task<> Tarrow::runFeedbackClear(Tarrow* tarrow, LifetimeGuard::Watcher watcher, Clock& clock, double duration,
                                       Uuid eventId, CancellationToken token)
{
    // The longest playable duration is more nanoseconds than the clock counts; such a wait
    // outlasts any session anyway.
    try {
        co_await clock.sleep(TarrowWaitDuration::of(duration), token);
    } catch (const CancellationError&) {
    }
    // Cancellation ends the sleep early and the panel may be gone by now, so both are checked
    // before `tarrow` is touched.
    if (token.isCancelled() || !watcher.isAlive()) {
        co_return;
    }
    // Matching the id keeps a late timer from removing a newer event.
    if (tarrow->feedbackEvent_() && tarrow->feedbackEvent_()->id == eventId) {
        tarrow->feedbackEvent_ = std::nullopt;
    }
    tarrow->feedbackClearTask_.reset();
}

void Tarrow::replayPendingFeedback(Date date)
{
    if (!pendingFeedback_) {
        return;
    }
    auto event = std::move(*pendingFeedback_);
    pendingFeedback_.reset();
    // Counted from the replay: a 2 second effect requested 5 seconds before would otherwise have
    // run out already.
    event.startedAt = date;
    setFeedbackEvent(std::move(event));
}

void Tarrow::configureBackSwipe(std::function<bool()> isEnabled, std::function<void()> perform)
{
    isBackSwipeEnabled_ = std::move(isEnabled);
    backSwipeAction_ = std::move(perform);
}
