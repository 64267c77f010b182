#pragma once

// Keeps the threads of Qt's global thread pool once they are started, so that an idle
// process never wakes up. By default each pooled thread wakes 30 s after its last job
// only to end; Qt's raster engine fills large areas on that pool, so every paint of the
// panel, and every background job, would otherwise leave such wake-ups behind. The
// threads wait without a deadline instead (a handful at most, a stack each). Call once,
// at start, from the main thread.
void keepIdlePoolThreads();

// Ends the global pool's threads when none has a job, so that their stacks and the memory they
// hold go back to the system; the next job starts a thread again. Call from the main thread.
void endIdlePoolThreads();
