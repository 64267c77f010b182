/*
 * Checks on a manual clock that one release follows a second after the panel has settled away, and
 * that expanding it sooner calls the release off. Sequences of steps are played by a helper that
 * counts the callback's runs, and a last test destroys the object while its second is still
 * running.
 */
#include "linux/CompactHeapRelease.h"

#include "ManualTime.h"

#include <gtest/gtest.h>

namespace {

struct Step {
    enum class Kind { settledAway, expanded } kind;
    double afterSeconds;
};

// Runs `steps` on a manual clock, each the given seconds after the previous, then lets two more
// seconds pass, and counts the releases.
int releasesAfter(const std::vector<Step>& steps)
{
    ManualClock clock;
    int releases = 0;
    CompactHeapRelease release(clock, [&releases] { ++releases; });
    for (const Step& step : steps) {
        advanceInSteps(clock, step.afterSeconds);
        if (step.kind == Step::Kind::settledAway) {
            release.panelSettledAway();
        } else {
            release.panelExpanded();
        }
    }
    // Longer than the one-second delay, so a release still pending after the last step is counted
    // too.
    advanceInSteps(clock, 2.0);
    return releases;
}

} // namespace

TEST(CompactHeapReleaseTests, ReleasesOnceTheSettledPanelStaysAwayASecond)
{
    using Kind = Step::Kind;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int releases;
    };
    // In "two results apart" the first release comes at 1 s, before the panel expands at 1.5 s. It
    // settles away again at 4.5 s, and the second release falls into the closing two seconds, at
    // 5.5 s.
    const std::vector<Case> cases{
        {"compact once", {{Kind::settledAway, 0}}, 1},
        {"expanded before the second passed", {{Kind::settledAway, 0}, {Kind::expanded, 0.5}}, 0},
        {"expanded after it passed", {{Kind::settledAway, 0}, {Kind::expanded, 1.5}}, 1},
        {"compact then hidden in the same second", {{Kind::settledAway, 0}, {Kind::settledAway, 0.5}}, 1},
        {"two results apart", {{Kind::settledAway, 0}, {Kind::expanded, 1.5}, {Kind::settledAway, 3}}, 2},
        {"expanded only", {{Kind::expanded, 0}}, 0},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(releasesAfter(testCase.steps), testCase.releases) << testCase.name;
    }
}

TEST(CompactHeapReleaseTests, NothingIsReleasedOnceTheOwnerIsGone)
{
    ManualClock clock;
    int releases = 0;
    {
        CompactHeapRelease release(clock, [&releases] { ++releases; });
        // The object is destroyed right after this, with the second still to run; the counter
        // lives on outside the block, so a late callback would show.
        release.panelSettledAway();
    }
    advanceInSteps(clock, 2.0);
    EXPECT_EQ(releases, 0);
}
