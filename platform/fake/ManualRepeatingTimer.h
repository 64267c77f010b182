#pragma once

#include "DoubleCopyKit/RepeatingTimer.h"

// A timer that ticks only when a test calls `tick`.
class ManualRepeatingTimer final : public RepeatingTimer {
public:
    void start(double intervalSeconds, std::function<void()> onTick) override
    {
        interval = intervalSeconds;
        onTick_ = std::move(onTick);
        ++starts;
    }
    void stop() override { onTick_ = nullptr; }
    bool isRunning() const override { return static_cast<bool>(onTick_); }
    void requestTick() override { ++tickRequests; }

    // Runs one tick when the timer is running.
    void tick()
    {
        if (onTick_) {
            const auto onTick = onTick_;
            onTick();
        }
    }

    double interval = 0;
    int starts = 0;
    int tickRequests = 0;

private:
    std::function<void()> onTick_;
};
