#pragma once

// Keeps the threads of Qt's global thread pool once they are started, so that an idle
// process never wakes up. By default each pooled thread wakes 30 s after its last job
// only to end; Qt's raster engine fills large areas on that pool, so every paint of the
// panel, and every background job, would otherwise leave such wake-ups behind. The
// threads wait without a deadline instead (a handful at most, a stack each). Call once,
// at start, from the main thread.
void keepIdlePoolThreads();
