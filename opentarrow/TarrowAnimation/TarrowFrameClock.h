#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"
#include "Support/Subscription.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// The one frame clock of the process: everything that moves on screen registers for
// frames here. While anything is registered it ticks about 60 times a second on a fixed
// grid of the clock, on the main thread; with nothing registered it neither ticks nor
// waits. Main thread only.
class TarrowFrameClock {
public:
    // Called on every frame with the clock's current time; returns whether it wants
    // further frames.
    using FrameCallback = std::function<bool(Clock::Instant now)>;

    static constexpr int framesPerSecond = 60;

    explicit TarrowFrameClock(Clock& clock);
    ~TarrowFrameClock();
    TarrowFrameClock(const TarrowFrameClock&) = delete;
    TarrowFrameClock& operator=(const TarrowFrameClock&) = delete;

    // Frames start on the next point of the grid; ending the subscription, or answering
    // false from the callback, stops them.
    [[nodiscard]] Subscription requestFrames(FrameCallback callback);

    Clock::Instant now() const { return clock_.now(); }
    bool isTicking() const { return state_->ticking; }

    // The first point of the frame grid after `instant`.
    static Clock::Instant nextFrameTime(Clock::Instant instant);

private:
    struct State {
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, std::shared_ptr<FrameCallback>> callbacks;
        bool ticking = false;
        CancellationToken tickingToken;
    };

    void startTicking();
    static void stopTicking(State& state);
    void tick(Clock::Instant now);
    QCoro::Task<> runFrames(CancellationToken token, LifetimeGuard::Watcher watcher);

    Clock& clock_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    LifetimeGuard lifetime_;
};
