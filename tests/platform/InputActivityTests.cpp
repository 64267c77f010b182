/*
 * Checks how reports that the session went idle or became active again are turned into the age of
 * the last input, and whether a copy made then counts as the person's. A table plays such reports
 * on a manual clock and asks for both answers after a further delay. The second test puts that
 * activity behind a keyboard state that also wraps an X keyboard, and checks which of the two
 * sources decides.
 */
#include "linux/InputActivity.h"
#include "linux/wayland/WaylandKeyboardState.h"

#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What the session's idle notification reports, after how long.
struct Report {
    Clock::Duration after;
    enum { idled, resumed, nothing } kind;
};

// The X keyboard of a session in which a Wayland window has the focus: X sees no key.
class UnseenKeys final : public KeyboardState {
public:
    DoubleCopyInputEvidence capture() override
    {
        // Ten minutes without a key, far too old to speak for a copy shortcut, so any sign of one
        // in the test must come from the session's activity.
        return DoubleCopyInputEvidence{.secondsSinceLastKeyDown = 600, .secondsSinceLastFlagsChanged = 600};
    }
    bool modifierDownAtCopy(const PublicationInputTimes&) const override { return controlHeld; }
    bool controlHeld = false;
};

} // namespace

TEST(InputActivity, ACopyCountsAsThePersonsOnlyRightAfterInputTheSessionReported)
{
    struct Case {
        const char* name;
        std::vector<Report> reports;
        // From the last report to the copy.
        Clock::Duration copyAfter;
        bool recent;
        std::optional<double> secondsSinceLastInput;
    };
    // An idled report arrives after one second without input, so the last input lies a second
    // before it: a copy 60 s later gives 61 s, and one 5 ms later gives 1.005 s. After a resumed
    // report the age counts from the report itself and is recent up to and including 20 s, but not
    // at 20.001 s. A repeated resumed report does not restart the count, hence 19 s and 2 s give
    // 21 s.
    const std::vector<Case> cases{
        {"nothing reported yet", {}, 500ms, false, std::nullopt},
        {"the person pressed Control after a pause", {{5s, Report::idled}, {30s, Report::resumed}}, 10ms, true, 0.01},
        {"the second copy of a double copy", {{5s, Report::idled}, {30s, Report::resumed}}, 310ms, true, 0.31},
        {"no input since the session idled", {{5s, Report::idled}}, 60s, false, 61.0},
        {"a program's write just after the session idled",
         {{5s, Report::idled}, {2s, Report::resumed}, {1200ms, Report::idled}},
         5ms,
         false,
         1.005},
        // An inhibitor taken while the person was active stops the idled for as long as it is held.
        {"activity still young", {{5s, Report::idled}, {1s, Report::resumed}}, 20s, true, 20.0},
        {"activity without a pause for longer than an inhibitor allows",
         {{5s, Report::idled}, {1s, Report::resumed}},
         20001ms,
         false,
         20.001},
        {"a second resumed does not make old activity young",
         {{5s, Report::idled}, {1s, Report::resumed}, {19s, Report::resumed}},
         2s,
         false,
         21.0},
        {"activity reported before the session idled once", {{3s, Report::resumed}}, 100ms, true, 0.1},
    };
    for (const auto& [name, reports, copyAfter, recent, secondsSinceLastInput] : cases) {
        SCOPED_TRACE(name);
        ManualClock clock;
        InputActivity activity(clock);
        for (const auto& report : reports) {
            // The time passes before the report is made, so each delay counts from the report
            // before it.
            clock.advance(report.after);
            if (report.kind == Report::idled) {
                activity.idled();
            } else if (report.kind == Report::resumed) {
                activity.resumed();
            }
        }
        clock.advance(copyAfter);
        EXPECT_EQ(activity.inputIsRecent(), recent);
        const auto seconds = activity.secondsSinceLastInput();
        // Stops here when only one side has a value, since the comparison below reads both.
        ASSERT_EQ(seconds.has_value(), secondsSinceLastInput.has_value());
        if (seconds) {
            EXPECT_NEAR(*seconds, *secondsSinceLastInput, 1e-9);
        }
    }
}

TEST(WaylandKeyboardState, TheSessionsActivityStandsForTheUnseenKeysAndTheXEvidenceStays)
{
    ManualClock clock;
    InputActivity activity(clock);
    UnseenKeys xKeyboard;
    WaylandKeyboardState keyboard(xKeyboard, activity);

    // With nothing reported by the session yet, the X keyboard's 600 s come through unchanged.
    auto evidence = keyboard.capture();
    EXPECT_FALSE(evidence.indicatesCopyShortcut());
    EXPECT_EQ(evidence.secondsSinceLastKeyDown, 600);

    clock.advance(3s);
    activity.idled();
    // The session idled at 3 s, which puts the last input at 2 s. The clock now shows 7 s, so the
    // evidence is 5 s old, for keys and modifiers alike.
    clock.advance(4s);
    evidence = keyboard.capture();
    EXPECT_FALSE(evidence.indicatesCopyShortcut());
    EXPECT_EQ(evidence.secondsSinceLastKeyDown, 5);
    EXPECT_EQ(evidence.secondsSinceLastFlagsChanged, 5);

    // From here the input is 20 ms old, and the recent activity is reported as a held command key
    // although X has seen no key.
    activity.resumed();
    clock.advance(20ms);
    evidence = keyboard.capture();
    EXPECT_TRUE(evidence.quartzCommandActive);
    EXPECT_TRUE(evidence.indicatesCopyShortcut());
    EXPECT_NEAR(evidence.secondsSinceLastKeyDown, 0.02, 1e-9);

    // A copy in an X window: the X keyboard's own times decide.
    EXPECT_FALSE(keyboard.modifierDownAtCopy({}));
    xKeyboard.controlHeld = true;
    EXPECT_TRUE(keyboard.modifierDownAtCopy({}));
}
