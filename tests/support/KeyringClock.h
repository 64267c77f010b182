#pragma once

#include "fake/ManualClock.h"

// The clock a test's keyring times its calls on: it never moves, so a call to a
// working Secret Service is never cut short.
inline ManualClock& keyringClock()
{
    static ManualClock clock;
    return clock;
}
