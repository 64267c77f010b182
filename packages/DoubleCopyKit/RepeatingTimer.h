#pragma once

#include <functional>

// A repeating tick on the main thread, for polling. Ticks fall on a grid of
// `intervalSeconds` from `start`. An adapter may leave out ticks while it knows that
// nothing the owner polls has changed; `requestTick` asks for the next grid tick
// regardless.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;

    // Restarts the grid when already running.
    virtual void start(double intervalSeconds, std::function<void()> onTick) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    virtual void requestTick() = 0;
};
