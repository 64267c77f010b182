/*
 * Checks that X server timestamps are placed on the local clock so that two events lie as far
 * apart as the server says, however late they are handed over, with time spent suspended added on
 * top. Each case moves a manual clock and a suspend counter forward together, places every event,
 * and compares the last two places.
 */
#include "linux/x11/X11ServerTimeline.h"

#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

using namespace std::chrono_literals;

namespace {

// One event: how long after the previous one it is handed over, how much of that the
// computer spent suspended, and the server's time of it.
struct HandedOverEvent {
    // Includes the suspended part: 62300 ms with 60 s suspended is the suspend, 300 ms between the
    // events and a delay of 2 s.
    Clock::Duration handedOverAfter;
    Clock::Duration suspended;
    std::uint32_t serverTime;
};

} // namespace

TEST(X11ServerTimeline, TwoEventsLieAsFarApartAsTheServerSaysUnlessTheComputerSleptBetween)
{
    struct Case {
        const char* name;
        std::vector<HandedOverEvent> events;
        // Between the last two events.
        Clock::Duration interval;
    };
    // In the wrapping case 0xffffff00 lies 256 ms before the 32-bit counter returns to zero, and
    // 100 ms follow, which makes 356 ms.
    const std::vector<Case> cases{
        {"handed over at once", {{5s, 0s, 40'000}, {300ms, 0s, 40'300}}, 300ms},
        {"the second handed over 2 s late", {{5s, 0s, 40'000}, {2300ms, 0s, 40'300}}, 300ms},
        {"the second handed over 30 s late", {{5s, 0s, 40'000}, {30s, 0s, 40'300}}, 300ms},
        {"an earlier event handed over late", {{5s, 0s, 39'000}, {3s, 0s, 40'000}, {300ms, 0s, 40'300}}, 300ms},
        {"the server's time wrapping", {{5s, 0s, 0xffff'ff00}, {356ms, 0s, 100}}, 356ms},
        {"a suspend of a minute between", {{5s, 0s, 40'000}, {60300ms, 60s, 40'300}}, 60300ms},
        {"a suspend, then handed over 2 s late", {{5s, 0s, 40'000}, {62300ms, 60s, 40'300}}, 60300ms},
        {"a suspend before the first", {{5s, 60s, 40'000}, {300ms, 0s, 40'300}}, 300ms},
    };
    for (const auto& [name, events, interval] : cases) {
        SCOPED_TRACE(name);
        ManualClock clock;
        Clock::Duration suspended{};
        X11ServerTimeline timeline(clock, [&suspended] { return suspended; });
        std::vector<Clock::Instant> placed;
        for (const auto& event : events) {
            // Clock and suspend counter both move before place() is called, as it may read either.
            clock.advance(event.handedOverAfter);
            suspended += event.suspended;
            placed.push_back(timeline.place(event.serverTime));
            // An event cannot have happened later than the moment it was handed over.
            EXPECT_LE(placed.back(), clock.now());
        }
        EXPECT_EQ(placed.back() - placed[placed.size() - 2], interval);
    }
}

TEST(X11ServerTimeline, TheTimeSuspendedIsHowFarBootTimeIsAheadOfMonotonicTime)
{
    // The real value depends on the machine, so only its sign can be checked.
    EXPECT_GE(X11ServerTimeline::suspendedSinceBoot(), 0ns);
}
