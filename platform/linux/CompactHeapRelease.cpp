/*
 * Runs a release callback once the panel has stayed away for the settling delay, and sets malloc
 * up to hold on to less memory.
 */
#include "linux/CompactHeapRelease.h"

#include <malloc.h>

#include <utility>

namespace {

constexpr int largeBufferBytes = 128 * 1024;

} // namespace

CompactHeapRelease::CompactHeapRelease(Clock& clock, std::function<void()> release)
    : clock_(clock), release_(std::move(release))
{
    pending_.cancel();
}

CompactHeapRelease::~CompactHeapRelease()
{
    pending_.cancel();
}

void CompactHeapRelease::panelSettledAway()
{
    pending_.cancel();
    // A cancelled token stays cancelled, so each wait needs a new one.
    pending_ = CancellationToken();
    releaseAfterSettling(clock_, release_, pending_);
}

void CompactHeapRelease::panelExpanded()
{
    pending_.cancel();
}

void CompactHeapRelease::trimFreePages()
{
    malloc_trim(0);
}

QCoro::Task<> CompactHeapRelease::releaseAfterSettling(Clock& clock, std::function<void()> release,
                                                       CancellationToken token)
{
    try {
        co_await clock.sleep(settleDelay, token);
    } catch (...) {
        co_return;
    }
    if (!token.isCancelled()) {
        release();
    }
}

void keepTheHeapCompact()
{
    // Buffers from this size up get their own mapping, which returns to the system when freed.
    mallopt(M_MMAP_THRESHOLD, largeBufferBytes);
    // All threads share one arena.
    mallopt(M_ARENA_MAX, 1);
}
