#pragma once

#include "fake/ManualClock.h"

#include <QCoreApplication>

#include <cmath>
#include <functional>

// Lets everything the event loop holds run, including work posted by that work.
inline void runPendingEvents()
{
    for (int round = 0; round < 6; ++round) {
        QCoreApplication::processEvents();
    }
}

// Moves a manual clock on in steps of 5 ms, letting due work run after each step, so that
// chains of waits see time pass as it would. `afterStep` runs before the work of each step.
inline void advanceInSteps(ManualClock& clock, double seconds, const std::function<void()>& afterStep = {})
{
    constexpr double step = 0.005;
    const long steps = std::lround(seconds / step);
    for (long index = 0; index < steps; ++index) {
        clock.advance(secondsDuration(step));
        if (afterStep) {
            afterStep();
        }
        runPendingEvents();
    }
}
