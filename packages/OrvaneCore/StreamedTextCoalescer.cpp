#include "OrvaneCore/StreamedTextCoalescer.h"

#include "Support/CancellationError.h"

StreamedTextCoalescer::StreamedTextCoalescer(Clock& clock, Clock::Duration interval, Publish publish)
    : clock_(clock), interval_(interval), publish_(std::move(publish))
{
}

StreamedTextCoalescer::~StreamedTextCoalescer()
{
    dropTrailingFlush();
}

void StreamedTextCoalescer::ingest(std::string text)
{
    text_ = std::move(text);
    notePending();
}

void StreamedTextCoalescer::append(std::string_view delta)
{
    text_ += delta;
    notePending();
}

void StreamedTextCoalescer::notePending()
{
    pending_ = true;
    if (trailingFlush_) {
        return; // the scheduled flush publishes the newest text
    }
    const auto now = clock_.now();
    if (!lastPublishTime_ || now - *lastPublishTime_ >= interval_) {
        publishPending(now);
    } else {
        scheduleTrailingFlush(*lastPublishTime_ + interval_);
    }
}

void StreamedTextCoalescer::finish()
{
    dropTrailingFlush();
    publishPending(clock_.now());
}

void StreamedTextCoalescer::cancel()
{
    dropTrailingFlush();
    pending_ = false;
}

void StreamedTextCoalescer::publishPending(Clock::Instant now)
{
    if (!pending_) {
        return;
    }
    pending_ = false;
    lastPublishTime_ = now;
    publish_(text_);
}

void StreamedTextCoalescer::scheduleTrailingFlush(Clock::Instant deadline)
{
    // Recorded before the task starts: its body runs at once up to its sleep.
    const CancellationToken token;
    trailingFlush_ = token;
    runTrailingFlush(this, clock_, deadline, token);
}

void StreamedTextCoalescer::dropTrailingFlush()
{
    if (trailingFlush_) {
        trailingFlush_->cancel();
        trailingFlush_.reset();
    }
}

QCoro::Task<> StreamedTextCoalescer::runTrailingFlush(StreamedTextCoalescer* coalescer, Clock& clock,
                                                      Clock::Instant deadline, CancellationToken token)
{
    try {
        co_await clock.sleepUntil(deadline, token);
    } catch (const CancellationError&) {
        co_return;
    }
    // The token is cancelled whenever this flush was dropped, also after its sleep had
    // ended, and before the coalescer goes away: only then is `coalescer` safe to use.
    if (token.isCancelled()) {
        co_return;
    }
    coalescer->trailingFlush_.reset();
    coalescer->publishPending(clock.now());
}
