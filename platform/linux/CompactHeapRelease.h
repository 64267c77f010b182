#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"

#include <qcoro/qcorotask.h>

#include <functional>

// Gives the pages that the C library's allocator holds free back to the system once the panel
// has gone compact or hidden. Showing a result streams, parses and lays out the answer and paints
// large images (snapshots of the panel's content, its backdrop, the expanded area); freed, those
// pages would stay with the process until it needs them again, which a compact panel seldom does.
// Only free memory is returned: what the panel shows, the history and every cache still in use
// stay as they are. The trim comes a second after the panel settles, when the transition's last
// frames are painted; the panel expanding meanwhile calls it off.
class CompactHeapRelease {
public:
    static constexpr Clock::Duration settleDelay = std::chrono::seconds(1);

    // `release` gives the free pages back; the C library's trim unless a test passes its own.
    explicit CompactHeapRelease(Clock& clock, std::function<void()> release = trimFreePages);
    ~CompactHeapRelease();
    CompactHeapRelease(const CompactHeapRelease&) = delete;
    CompactHeapRelease& operator=(const CompactHeapRelease&) = delete;

    void panelSettledAway();
    void panelExpanded();

    static void trimFreePages();

private:
    static QCoro::Task<> releaseAfterSettling(Clock& clock, std::function<void()> release, CancellationToken token);

    Clock& clock_;
    std::function<void()> release_;
    CancellationToken pending_;
};

// Keeps every buffer of 128 KiB or more in a mapping of its own, given back to the system when it
// is freed. Left to itself the C library raises that bound to the largest buffer freed so far (a
// snapshot of the expanded panel is a few MiB) and from then on keeps such buffers in its heap,
// which returns free space only from its top. Every thread allocates from the one heap: the C
// library would give threads heaps of their own (the network thread's, the painting pool's), and
// each would keep, besides what outlives its thread, partly used pages that the trim cannot give
// back. The program's threads seldom allocate at once. Call once, at start, before other threads
// run.
void keepTheHeapCompact();
