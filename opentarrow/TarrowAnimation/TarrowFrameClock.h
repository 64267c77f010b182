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
// frames here. While anything is registered it ticks on a fixed grid of sixtieths of a
// second of the clock, on the main thread, but only on the points some registration is due
// at: one that asks for fewer frames a second gets the first point of each of its own
// slots (a thirtieth, an eighth of a second), and the clock sleeps through the points
// nobody is due at. With nothing registered it neither ticks nor waits. Main thread only.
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

    // Frames start on the first point of the grid in the next of the registration's slots
    // (`framesPerSecond` of them a second, at most 60); ending the subscription, or answering
    // false from the callback, stops them.
    [[nodiscard]] Subscription requestFrames(FrameCallback callback,
                                             int framesPerSecond = TarrowFrameClock::framesPerSecond);

    Clock::Instant now() const { return clock_.now(); }
    bool isTicking() const { return state_->ticking; }
    // How many times the clock has ticked (woken for frames) so far.
    std::uint64_t tickCount() const { return state_->tickCount; }

    // The first point of the frame grid after `instant`.
    static Clock::Instant nextFrameTime(Clock::Instant instant);

private:
    struct Registration {
        FrameCallback callback;
        int framesPerSecond;
        // The slot of its last frame; it is due again on the first point of a later slot.
        std::int64_t servedSlot;
    };
    struct State {
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, std::shared_ptr<Registration>> registrations;
        bool ticking = false;
        Clock::Instant wakeAt{};
        std::uint64_t tickCount = 0;
        CancellationToken tickingToken;
    };

    // The number of the last point of the grid at or before `instant`.
    static std::int64_t frameNumber(Clock::Instant instant);
    static Clock::Instant frameTime(std::int64_t number);
    static std::int64_t slot(std::int64_t frame, int framesPerSecond);
    // The first point of the grid at which `registration` is due.
    static Clock::Instant dueTime(const Registration& registration);
    Clock::Instant nextWake() const;

    void startTicking();
    static void stopTicking(State& state);
    void tick(Clock::Instant now);
    QCoro::Task<> runFrames(CancellationToken token, LifetimeGuard::Watcher watcher);

    Clock& clock_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    LifetimeGuard lifetime_;
};
