#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Throttles a streamed answer for the views: holds the text received so far, grown by each
// delta or replaced whole, and hands a copy of it to `publish` at most once per `interval`,
// always the newest text, never dropping the last text of a burst. The first text is
// published at once; a text arriving less than `interval` after the last publication waits
// for one trailing flush, exactly one interval after that publication; a later text is
// published at once.
// Texts are not compared, so one text may be published twice.
//
// Lives on the main thread; `publish` runs there too and may call back into the
// coalescer, since every field is updated before it runs. The clock must outlive the
// coalescer by one turn of the event loop (its cancelled sleep ends there).
class StreamedTextCoalescer {
public:
    using Publish = std::function<void(std::string text)>;

    StreamedTextCoalescer(Clock& clock, Clock::Duration interval, Publish publish);
    // Cancels a scheduled flush; it publishes nothing.
    ~StreamedTextCoalescer();

    StreamedTextCoalescer(const StreamedTextCoalescer&) = delete;
    StreamedTextCoalescer& operator=(const StreamedTextCoalescer&) = delete;

    // Replaces the text so far.
    void ingest(std::string text);
    // The text so far grows by `delta`: a piece costs its own length, not the whole text's.
    void append(std::string_view delta);
    // The text so far, published or not.
    const std::string& text() const { return text_; }
    // Publishes the pending text at once, if there is one, and drops the scheduled flush.
    void finish();
    // Drops the pending text and the scheduled flush without publishing (the text so far
    // stays). Later texts are still measured from the last publication.
    void cancel();

private:
    void notePending();
    void publishPending(Clock::Instant now);
    void scheduleTrailingFlush(Clock::Instant deadline);
    void dropTrailingFlush();
    static QCoro::Task<> runTrailingFlush(StreamedTextCoalescer* coalescer, Clock& clock, Clock::Instant deadline,
                                          CancellationToken token);

    Clock& clock_;
    Clock::Duration interval_;
    Publish publish_;
    std::string text_;
    // Whether `text_` changed since it was last published.
    bool pending_ = false;
    std::optional<Clock::Instant> lastPublishTime_;
    // Cancels the one scheduled flush.
    std::optional<CancellationToken> trailingFlush_;
};
