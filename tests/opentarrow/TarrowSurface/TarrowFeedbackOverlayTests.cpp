/*
 * Checks the two time calculations of the feedback overlay: how far an event has played and
 * whether it should be shown. Progress depends on the event and the elapsed seconds; visibility
 * compares an event's start with a given date. Unplayable durations count as finished in the first
 * and as invisible in the second.
 */
#include "TarrowSurface/TarrowFeedbackOverlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A fixed start, so a visibility case gives its time as an offset: 0.55 becomes the date 1000.55.
constexpr double startSeconds = 1000;
constexpr double longestPlayableDuration = 18446744073.709553;

TarrowFeedbackEvent event(double duration, bool repeats = false)
{
    return {.id = Uuid(), .startedAt = Date{startSeconds}, .duration = duration, .tint = Qt::blue, .repeats = repeats};
}

struct ProgressCase {
    const char* name;
    double duration;
    bool repeats;
    double elapsed;
    double expected;
};

} // namespace

TEST(TarrowFeedbackOverlay, ProgressFollowsTheDurationOrTheCycle)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Single plays are held between 0 and 1, so 7 seconds into 1.1 still gives 1. Repeating plays
    // use the remainder: 6.5 in cycles of 2 leaves 0.5, which is 0.25 of a cycle, and 4 leaves 0.
    // A start still ahead gives 0 even at -4.5, where a plain remainder would be negative. An
    // unusable duration gives 1, also when repeating; 2e10 is finite but above the longest
    // playable duration.
    const std::vector<ProgressCase> cases{
        {"mid-play", 1.1, false, 0.55, 0.5},
        {"start in the future", 1.1, false, -0.3, 0},
        {"at the end", 1.1, false, 1.1, 1},
        {"long after the end", 1.1, false, 7, 1},
        {"first cycle", 2, true, 0.5, 0.25},
        {"later cycle", 2, true, 6.5, 0.25},
        {"cycle boundary", 2, true, 4, 0},
        {"repeating, start in the future", 2, true, -0.5, 0},
        {"repeating, several cycles ahead", 2, true, -4.5, 0},
        {"longest playable duration", longestPlayableDuration, false, longestPlayableDuration / 2, 0.5},
        {"zero duration", 0, false, 0.5, 1},
        {"negative duration", -1, true, 0.5, 1},
        {"infinite duration", infinity, true, 0.5, 1},
        {"duration not a number", nan, false, 0.5, 1},
        {"duration beyond the longest playable", 2e10, true, 0.5, 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_DOUBLE_EQ(
            TarrowFeedbackOverlay::progressValue(event(testCase.duration, testCase.repeats), testCase.elapsed),
            testCase.expected);
    }
}

TEST(TarrowFeedbackOverlay, RepeatingProgressStaysBelowOneJustBeforeACycleEnds)
{
    // The largest double below 3. Rounding must not lift the progress to 1, the value that stands
    // for a finished play.
    const double justBeforeTheEnd = std::nextafter(3.0, 0.0);
    EXPECT_LT(TarrowFeedbackOverlay::progressValue(event(3, true), justBeforeTheEnd), 1);
}

TEST(TarrowFeedbackOverlay, IsVisibleWhilePlayingOrAboutToPlay)
{
    struct Case {
        const char* name;
        std::optional<TarrowFeedbackEvent> event;
        double elapsed;
        bool expected;
    };
    // An event that has yet to start is already visible, one that does not repeat disappears
    // exactly at its duration, and repeating cannot rescue a duration of 0.
    const std::vector<Case> cases{
        {"no event", std::nullopt, 0.5, false},
        {"start ahead", event(1.1), -0.5, true},
        {"mid-play", event(1.1), 0.55, true},
        {"finished", event(1.1), 1.1, false},
        {"repeating long after its start", event(2, true), 1000, true},
        {"unplayable", event(0, true), 0.5, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TarrowFeedbackOverlay overlay;
        overlay.event = testCase.event;
        EXPECT_EQ(overlay.isVisible(Date{startSeconds + testCase.elapsed}), testCase.expected);
    }
}
