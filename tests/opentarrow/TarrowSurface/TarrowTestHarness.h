/*
 * Provides the fixture that drives a Tarrow controller without real screens, windows or time. A
 * test starts requests with start(), moves time with advance() or runs just the queued work with
 * runPending(), and then looks at the log, the window records and the controller. make() swaps in
 * a new controller with other options, and TearDown() checks that no task is left sleeping on the
 * clock.
 */
#pragma once

#include "FakeTarrowPanelWindowFactory.h"
#include "FakeTarrowScreens.h"

#include "TarrowAnimation/TarrowTransaction.h"
#include "TarrowSurface/Tarrow.h"
#include "ManualTime.h"
#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

inline std::string describe(TarrowState state)
{
    switch (state) {
    case TarrowState::expanded: return "expanded";
    case TarrowState::compact: return "compact";
    case TarrowState::hidden: return "hidden";
    }
    // Reached just for a value outside the enum; the switch has no default, so compilers can warn
    // about a case that was added but not handled.
    return "?";
}

// A controller on fake screens and windows with the manual clock; the log collects the
// published states (with the animation they were published in) and the hooks, in order. The
// hooks observe the state before the log does, so a hook comes before its state.
class TarrowTest : public testing::Test {
protected:
    struct Options {
        TarrowHoverBehavior hoverBehavior{};
        std::optional<TarrowCompactIdleDimming> dimming;
        bool withoutCompactContent = false;
    };

    struct CountingHaptics final : TarrowHaptics {
        void performAlignment() override { ++count; }
        void performLevelChange() override { ++levelChanges; }
        int count = 0;
        int levelChanges = 0;
    };

    void SetUp() override
    {
        screens.setScreens({mainScreen, otherScreen});
        // Let the screen change be delivered before a controller is built on these screens.
        runPending();
        make(Options{});
    }

    void TearDown() override
    {
        // The order matters: destroy the controller, let its cancelled tasks unwind, then do the
        // same for the frame clock. Sleepers counted earlier could still belong to tasks about to
        // end.
        tarrow.reset();
        runPending();
        frameClock.reset();
        runPending();
        EXPECT_EQ(clock.sleeperCount(), 0u) << "a task kept waiting after the controller was gone";
    }

    // Replaces the controller and empties the log. Window records, haptic counts, the clock and
    // the date carry over from the previous controller.
    void make(Options options)
    {
        tarrow.reset();
        runPending();
        Tarrow::Environment environment{clock, *frameClock, screens, windows, &haptics, [this] { return Date{date}; }};
        if (options.withoutCompactContent) {
            tarrow = Tarrow::withoutCompactContent(environment, options.hoverBehavior, TarrowStyle::standard(),
                                                   options.dimming, TarrowAttachedAccessoryStyle::standard(), nullptr);
        } else {
            tarrow =
                std::make_unique<Tarrow>(environment, options.hoverBehavior, TarrowStyle::standard(), options.dimming,
                                         TarrowAttachedAccessoryStyle::standard(), Tarrow::Content{});
        }
        log.clear();
        stateSubscription = tarrow->statePublisher().sink([this](const TarrowState& state) {
            log.push_back("state " + describe(state) + describeCurrentAnimation());
        });
        // Drops whatever the subscription itself logged, so the log starts with the first change
        // after this point.
        log.clear();
        tarrow->setOnExpand([this] { log.push_back("onExpand"); });
        tarrow->setOnCompact([this] { log.push_back("onCompact"); });
        tarrow->setOnHide([this] { log.push_back("onHide"); });
    }

    static std::string describeCurrentAnimation()
    {
        // Read inside the state sink, this is the animation of the transaction in which the state
        // is being published; without one the log entry has no suffix.
        const auto& animation = TarrowTransaction::current();
        if (!animation) {
            return "";
        }
        if (const auto* spring = std::get_if<TarrowAnimation::Spring>(&animation->value)) {
            // to_string gives six decimals, so 0.7 becomes "0.700000" and is cut to "0.70".
            return " spring " + std::to_string(spring->dampingFraction).substr(0, 4);
        }
        return " curve";
    }

    static void runPending() { runPendingEvents(); }

    // Moves the clock and the date on together, letting due work run as time passes.
    void advance(double seconds)
    {
        // The 0.005 has to match the step of advanceInSteps, or the date drifts away from the
        // clock.
        advanceInSteps(clock, seconds, [this] { date += 0.005; });
    }

    // Starts a request; the flag turns true once the request has returned.
    static std::shared_ptr<bool> start(QCoro::Task<> request)
    {
        // The flag is shared with the coroutine, which may still be waiting after the test has
        // dropped its own copy.
        auto finished = std::make_shared<bool>(false);
        track(std::move(request), finished);
        return finished;
    }

    // Expands (or compacts) from hidden and lets the opening settle.
    void open(TarrowState state)
    {
        start(state == TarrowState::expanded ? tarrow->expand(std::nullopt) : tarrow->compact(std::nullopt));
        // Opening takes 0.4 s of animation and 0.15 s of fade, so 0.6 s is past the end.
        advance(0.6);
        log.clear();
    }

    // Needs at least one window. The records are held by pointer, so the reference stays usable
    // when a later window is added.
    FakeTarrowPanelWindowFactory::Record& lastWindow() { return *windows.records.back(); }

    // Declared before the frame clock, which is constructed from it.
    ManualClock clock;
    std::unique_ptr<TarrowFrameClock> frameClock = std::make_unique<TarrowFrameClock>(clock);
    FakeTarrowScreens screens;
    FakeTarrowPanelWindowFactory windows;
    CountingHaptics haptics;
    double date = 1'000'000;
    TarrowScreen mainScreen = FakeTarrowScreens::screen("main", QRect(0, 0, 1512, 982));
    TarrowScreen otherScreen = FakeTarrowScreens::screen("other", QRect(1512, 0, 1920, 1080));
    std::unique_ptr<Tarrow> tarrow;
    Subscription stateSubscription;
    std::vector<std::string> log;

private:
    // Takes both parameters by value so that they live in the coroutine frame across the wait.
    static QCoro::Task<> track(QCoro::Task<> request, std::shared_ptr<bool> finished)
    {
        co_await std::move(request);
        *finished = true;
    }
};
