#include "linux/x11/X11ServerTimeline.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

Clock::Duration readClock(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Less than any suspend; more than the two clocks' readings part by being read one after the other.
constexpr Clock::Duration suspendResolution = std::chrono::milliseconds(1);

} // namespace

X11ServerTimeline::X11ServerTimeline(Clock& clock, SuspendedTime suspendedTime)
    : clock_(clock), suspendedTime_(std::move(suspendedTime)), suspendedBefore_(suspendedTime_())
{
}

Clock::Duration X11ServerTimeline::suspendedSinceBoot()
{
    const auto monotonic = readClock(CLOCK_MONOTONIC);
    return readClock(CLOCK_BOOTTIME) - monotonic;
}

Clock::Instant X11ServerTimeline::place(std::uint32_t serverTime)
{
    const auto received = clock_.now();
    const auto suspended = suspendedTime_();
    serverMilliseconds_ += lastServerTime_ ? static_cast<std::int32_t>(serverTime - *lastServerTime_) : serverTime;
    lastServerTime_ = serverTime;
    const Clock::Duration serverDuration = std::chrono::milliseconds(serverMilliseconds_);
    const auto offset = received.sinceStart - serverDuration;
    if (suspended - suspendedBefore_ > suspendResolution) {
        // The server's clock stood still while the computer slept; ours ran on.
        if (offset_) {
            *offset_ += suspended - suspendedBefore_;
        }
        suspendedBefore_ = suspended;
    }
    // The least delay seen stands for none.
    offset_ = offset_ ? std::min(*offset_, offset) : offset;
    return Clock::Instant{serverDuration + *offset_};
}
