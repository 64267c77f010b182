#include "TarrowAnimation/TarrowFrameClock.h"

#include "Support/CancellationError.h"

TarrowFrameClock::TarrowFrameClock(Clock& clock) : clock_(clock) {}

TarrowFrameClock::~TarrowFrameClock()
{
    stopTicking(*state_);
}

Clock::Instant TarrowFrameClock::nextFrameTime(Clock::Instant instant)
{
    using std::chrono::nanoseconds;
    constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
    const std::int64_t since = instant.sinceStart.count();
    // Frame n lies at n / 60 s, rounded down to whole nanoseconds.
    const auto frameAt = [](std::int64_t n) {
        return (n / framesPerSecond) * nanosecondsPerSecond + (n % framesPerSecond) * nanosecondsPerSecond / framesPerSecond;
    };
    std::int64_t frame = (since / nanosecondsPerSecond) * framesPerSecond
        + (since % nanosecondsPerSecond) * framesPerSecond / nanosecondsPerSecond;
    while (frameAt(frame) <= since) {
        ++frame;
    }
    return Clock::Instant{nanoseconds(frameAt(frame))};
}

Subscription TarrowFrameClock::requestFrames(FrameCallback callback)
{
    const auto id = state_->nextId++;
    state_->callbacks.emplace(id, std::make_shared<FrameCallback>(std::move(callback)));
    if (!state_->ticking) {
        startTicking();
    }
    return Subscription([weakState = std::weak_ptr<State>(state_), id] {
        if (auto state = weakState.lock()) {
            if (state->callbacks.erase(id) > 0 && state->callbacks.empty()) {
                stopTicking(*state);
            }
        }
    });
}

void TarrowFrameClock::startTicking()
{
    state_->ticking = true;
    state_->tickingToken = CancellationToken();
    // Runs at once up to its first wait, which it leaves to the clock.
    QCoro::Task<> frames = runFrames(state_->tickingToken, lifetime_.watcher());
}

void TarrowFrameClock::stopTicking(State& state)
{
    if (state.ticking) {
        state.ticking = false;
        state.tickingToken.cancel();
    }
}

QCoro::Task<> TarrowFrameClock::runFrames(CancellationToken token, LifetimeGuard::Watcher watcher)
{
    try {
        while (true) {
            co_await clock_.sleepUntil(nextFrameTime(clock_.now()), token);
            if (!watcher.isAlive() || token.isCancelled()) {
                co_return;
            }
            tick(clock_.now());
            if (!watcher.isAlive() || token.isCancelled()) {
                co_return;
            }
            if (state_->callbacks.empty()) {
                stopTicking(*state_);
                co_return;
            }
        }
    } catch (const CancellationError&) {
        // Nothing moves any more, or the frame clock is gone.
    }
}

void TarrowFrameClock::tick(Clock::Instant now)
{
    // Callbacks may register or end frames while they run; those added now get the next
    // frame, those ended meanwhile are skipped.
    auto state = state_;
    const auto snapshot = state->callbacks;
    for (const auto& [id, callback] : snapshot) {
        if (!state->callbacks.contains(id)) {
            continue;
        }
        if (!(*callback)(now)) {
            state->callbacks.erase(id);
        }
    }
}
