#include "TarrowAnimation/TarrowFrameClock.h"

#include "Support/CancellationError.h"

#include <algorithm>

TarrowFrameClock::TarrowFrameClock(Clock& clock) : clock_(clock) {}

TarrowFrameClock::~TarrowFrameClock()
{
    stopTicking(*state_);
}

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

} // namespace

Clock::Instant TarrowFrameClock::frameTime(std::int64_t number)
{
    // Frame n lies at n / 60 s, rounded down to whole nanoseconds.
    return Clock::Instant{
        std::chrono::nanoseconds((number / framesPerSecond) * nanosecondsPerSecond
                                 + (number % framesPerSecond) * nanosecondsPerSecond / framesPerSecond)};
}

std::int64_t TarrowFrameClock::frameNumber(Clock::Instant instant)
{
    const std::int64_t since = instant.sinceStart.count();
    std::int64_t frame = (since / nanosecondsPerSecond) * framesPerSecond
                         + (since % nanosecondsPerSecond) * framesPerSecond / nanosecondsPerSecond;
    while (frameTime(frame + 1) <= instant) {
        ++frame;
    }
    while (frame > 0 && frameTime(frame) > instant) {
        --frame;
    }
    return frame;
}

Clock::Instant TarrowFrameClock::nextFrameTime(Clock::Instant instant)
{
    return frameTime(frameNumber(instant) + 1);
}

std::int64_t TarrowFrameClock::slot(std::int64_t frame, int framesPerSecond)
{
    return frame * framesPerSecond / TarrowFrameClock::framesPerSecond;
}

Clock::Instant TarrowFrameClock::dueTime(const Registration& registration)
{
    // The first frame of the slot after the one last served.
    const std::int64_t rate = registration.framesPerSecond;
    const std::int64_t nextSlot = registration.servedSlot + 1;
    return frameTime((nextSlot * framesPerSecond + rate - 1) / rate);
}

Clock::Instant TarrowFrameClock::nextWake() const
{
    Clock::Instant earliest{Clock::Duration::max()};
    for (const auto& [id, registration] : state_->registrations) {
        earliest = std::min(earliest, dueTime(*registration));
    }
    // A frame that is already due (the clock woke late) comes on the next point of the grid.
    return std::max(earliest, nextFrameTime(clock_.now()));
}

Subscription TarrowFrameClock::requestFrames(FrameCallback callback, int framesPerSecond)
{
    framesPerSecond = std::clamp(framesPerSecond, 1, TarrowFrameClock::framesPerSecond);
    const auto id = state_->nextId++;
    auto registration = std::make_shared<Registration>(
        Registration{std::move(callback), framesPerSecond, slot(frameNumber(clock_.now()), framesPerSecond)});
    const Clock::Instant due = dueTime(*registration);
    state_->registrations.emplace(id, std::move(registration));
    if (state_->ticking && due < state_->wakeAt) {
        // The clock sleeps past this registration's first frame: it waits again, for that.
        stopTicking(*state_);
    }
    if (!state_->ticking) {
        startTicking();
    }
    return Subscription([weakState = std::weak_ptr<State>(state_), id] {
        if (auto state = weakState.lock()) {
            if (state->registrations.erase(id) > 0 && state->registrations.empty()) {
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
            state_->wakeAt = nextWake();
            co_await clock_.sleepUntil(state_->wakeAt, token);
            if (!watcher.isAlive() || token.isCancelled()) {
                co_return;
            }
            tick(clock_.now());
            if (!watcher.isAlive() || token.isCancelled()) {
                co_return;
            }
            if (state_->registrations.empty()) {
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
    // Callbacks may register or end frames while they run; those added now get a later
    // frame, those ended meanwhile are skipped.
    auto state = state_;
    ++state->tickCount;
    const std::int64_t frame = frameNumber(now);
    const auto snapshot = state->registrations;
    for (const auto& [id, registration] : snapshot) {
        const std::int64_t current = slot(frame, registration->framesPerSecond);
        if (!state->registrations.contains(id) || current == registration->servedSlot) {
            continue;
        }
        registration->servedSlot = current;
        if (!registration->callback(now)) {
            state->registrations.erase(id);
        }
    }
}
