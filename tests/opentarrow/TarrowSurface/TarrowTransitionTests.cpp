/*
 * Drives whole transitions through the controller and checks their order, timing and cancellation.
 * Each test starts a request, steps the manual clock to just before and just after an expected
 * moment, and compares the log, the window record and the request's finished flag. The timings
 * build on a 0.4 s animation, a 0.15 s fade and a 0.25 s intermediate hide. Requests do their work
 * on a later turn of the event loop, so a test has to run pending events before it looks at the
 * effects.
 */
#include "TarrowTestHarness.h"

#include <cmath>
#include <limits>

using Log = std::vector<std::string>;

TEST_F(TarrowTest, OpeningBuildsTheTopHalfWindowFadesItInAndSettlesAfterDurationPlusFade)
{
    auto finished = start(tarrow->expand(std::nullopt));
    EXPECT_TRUE(windows.records.empty()) << "the body runs only after the current work returns";
    runPending();

    ASSERT_EQ(windows.records.size(), 1u);
    const auto& window = lastWindow();
    // The full width and the top half of the main screen: 982 / 2 = 491.
    EXPECT_EQ(window.setup.frame, QRect(0, 0, 1512, 491));
    EXPECT_EQ(window.setup.dragDestination, tarrow.get());
    EXPECT_EQ(window.orderFrontCount, 1);
    EXPECT_EQ(log, (Log{"onExpand", "state expanded spring 0.70"}));
    EXPECT_EQ(tarrow->panelSize(), QSizeF(1512, 491));
    EXPECT_EQ(tarrow->notchSize(), QSizeF(300, 24));
    EXPECT_EQ(tarrow->layoutForm(), TarrowChromeForm::floating) << "no screen here has a notch";
    EXPECT_DOUBLE_EQ(window.opacities.front(), 0.0) << "the fade-in starts from transparent";

    // Just past the 0.15 s fade, while the 0.4 s animation would still be running.
    advance(0.16);
    EXPECT_DOUBLE_EQ(window.opacity(), 1.0);
    EXPECT_GT(window.opacities.size(), 5u) << "the fade moves in frames";
    // The total is now 0.53 s, short of 0.4 + 0.15 = 0.55; the next 0.03 s goes past it.
    advance(0.37);
    EXPECT_FALSE(*finished);
    advance(0.03);
    EXPECT_TRUE(*finished) << "0.4 s animation + 0.15 s fade";
    EXPECT_TRUE(tarrow->hasLiveWindow());
}

TEST_F(TarrowTest, ConversionGoesThroughAnIntermediateHideUnlessSkipped)
{
    open(TarrowState::compact);
    auto finished = start(tarrow->expand(std::nullopt));
    runPending();
    EXPECT_EQ(log, (Log{"onHide", "state hidden spring 1.00"}));
    EXPECT_TRUE(tarrow->isPassingThroughHidden());
    // Stops 5 ms short of the 0.25 s intermediate hide; the 0.01 s further down crosses it and
    // lets the second half start.
    advance(0.245);
    EXPECT_EQ(tarrow->state(), TarrowState::hidden);
    advance(0.01);
    EXPECT_EQ(log, (Log{"onHide", "state hidden spring 1.00", "onExpand", "state expanded spring 0.85"}));
    EXPECT_FALSE(tarrow->isPassingThroughHidden());
    // Time since the request is now 0.635 s. A conversion ends at 0.25 + 0.4 = 0.65 s, with no
    // window fade added because the window is already visible.
    advance(0.38);
    EXPECT_FALSE(*finished);
    advance(0.02);
    EXPECT_TRUE(*finished);
    EXPECT_EQ(windows.records.size(), 1u) << "a conversion keeps the window";

    auto configuration = tarrow->transitionConfiguration();
    configuration.skipIntermediateHides = true;
    tarrow->setTransitionConfiguration(configuration);
    log.clear();
    // Without the intermediate hide the request goes straight to compact and lasts the bare 0.4 s,
    // bracketed below by 0.395 and 0.405.
    finished = start(tarrow->compact(std::nullopt));
    runPending();
    EXPECT_EQ(log, (Log{"onCompact", "state compact spring 0.85"}));
    advance(0.395);
    EXPECT_FALSE(*finished);
    advance(0.01);
    EXPECT_TRUE(*finished);
}

TEST_F(TarrowTest, HideWaitsThenFadesTheContentOutAndRemovesTheWindowOnlyAfterTheFade)
{
    open(TarrowState::expanded);
    auto& window = lastWindow();
    auto finished = start(tarrow->hide());
    runPending();
    EXPECT_EQ(log, (Log{"onHide", "state hidden spring 1.00"}));
    EXPECT_FALSE(tarrow->isPassingThroughHidden()) << "a hide is no conversion";
    EXPECT_EQ(window.focusReleaseCount, 1) << "a hidden panel keeps no focus";
    // The wait before the fade lasts 0.25 s, so the window is still there at this point.
    advance(0.25);
    EXPECT_TRUE(window.isLive());
    // At 0.30 s the 0.15 s fade is about a third done, hence an opacity strictly between the ends.
    advance(0.05);
    EXPECT_GT(window.opacity(), 0.0);
    EXPECT_LT(window.opacity(), 1.0) << "fading out";
    EXPECT_TRUE(window.isLive()) << "the window stays until the fade has completed";
    // At 0.41 s both the wait and the fade, 0.40 s together, are over.
    advance(0.11);
    EXPECT_DOUBLE_EQ(window.opacity(), 0.0);
    EXPECT_FALSE(window.isLive());
    EXPECT_FALSE(tarrow->hasLiveWindow());
    EXPECT_TRUE(*finished);
}

TEST_F(TarrowTest, TheNewestRequestWinsAndEveryCallerReturns)
{
    // Several requests in one turn: only the last runs past its first check.
    auto expanding = start(tarrow->expand(std::nullopt));
    auto hiding = start(tarrow->hide());
    advance(0.01);
    EXPECT_TRUE(*expanding);
    EXPECT_TRUE(*hiding);
    // The expand was voided before it built a window, and the hide that won found the surface
    // already hidden, so neither left a log entry.
    EXPECT_TRUE(windows.records.empty());
    EXPECT_TRUE(log.empty());

    // A second expand during the open settle voids the first, whose wait ends at once.
    auto first = start(tarrow->expand(std::nullopt));
    // Well inside the 0.55 s settle, so the first request is still waiting when the second
    // arrives.
    advance(0.1);
    auto second = start(tarrow->expand(std::nullopt));
    advance(0.01);
    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second) << "the second finds the surface expanded on the same screen";
    EXPECT_EQ(windows.records.size(), 1u);

    // A hide voided during its intermediate-hide wait leaves the window alive; a hide then
    // finds the surface hidden and does nothing.
    start(tarrow->hide());
    // Still within the 0.25 s wait: the state is already hidden but the fade has not begun.
    advance(0.1);
    start(tarrow->hide());
    advance(1.0);
    EXPECT_EQ(tarrow->state(), TarrowState::hidden);
    EXPECT_TRUE(lastWindow().isLive());
}

TEST_F(TarrowTest, AVoidedIntermediateHideDoesNotConvert)
{
    open(TarrowState::compact);
    start(tarrow->expand(std::nullopt));
    advance(0.1);
    start(tarrow->hide());
    advance(1.0);
    // A single hide and no "onExpand": the voided conversion never reached its second half, and
    // the later hide added nothing.
    EXPECT_EQ(log, (Log{"onHide", "state hidden spring 1.00"}));
    EXPECT_TRUE(tarrow->hasLiveWindow()) << "the hide finds the state hidden and leaves the window";
    EXPECT_FALSE(tarrow->isPassingThroughHidden()) << "the hide that voided the conversion keeps it hidden";
}

TEST_F(TarrowTest, SettleWaitsFollowTheAnimationDuration)
{
    struct Case {
        double duration;
        double openSettle;
    };
    // Zero and negative durations both leave just the 0.15 s fade to wait for; 1.0 gives 1.15. The
    // checks sit 0.01 s on either side of that moment.
    for (const auto& [duration, openSettle] : {Case{0, 0.15}, Case{-1, 0.15}, Case{1.0, 1.15}}) {
        SCOPED_TRACE(duration);
        // A new controller for each row, so that every compact request starts from hidden.
        make(Options{});
        auto configuration = tarrow->transitionConfiguration();
        configuration.animationDuration = duration;
        tarrow->setTransitionConfiguration(configuration);
        auto finished = start(tarrow->compact(std::nullopt));
        runPending();
        advance(openSettle - 0.01);
        EXPECT_FALSE(*finished);
        advance(0.02);
        EXPECT_TRUE(*finished);
    }
}

TEST_F(TarrowTest, WaitsOfUnboundedDurationsLastBeyondAnySessionAndNotANumberWaitsNothing)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto standard = TarrowCompactIdleDimming::standard();
    const auto anHourLater = [this] {
        // One jump of the clock in place of advance(), which at 5 ms a step would need 720,000
        // steps for an hour.
        clock.advance(secondsDuration(3600));
        runPending();
    };

    for (const double duration : {infinity, nan}) {
        SCOPED_TRACE(duration);
        make(Options{});
        auto configuration = tarrow->transitionConfiguration();
        configuration.animationDuration = duration;
        configuration.layoutGraceDuration = duration;
        tarrow->setTransitionConfiguration(configuration);
        auto opened = start(tarrow->expand(std::nullopt));
        runPending();
        anHourLater();
        // Infinity keeps the opening waiting even after an hour, while NaN counts as no wait and
        // lets it finish.
        EXPECT_EQ(*opened, std::isnan(duration)) << "the opening's settle wait";
        tarrow->noteExpandedContentSizeChange();
        anHourLater();
        EXPECT_EQ(tarrow->isLayoutGraceActive(), !std::isnan(duration)) << "the layout grace";

        // Here the duration is the delay before dimming to 0.5. With NaN the dimming has happened
        // within the hour; with infinity the content stays at full opacity.
        make(Options{.dimming =
                         TarrowCompactIdleDimming(duration, 0.5, standard.dimAnimation, standard.restoreAnimation)});
        start(tarrow->compact(std::nullopt));
        runPending();
        anHourLater();
        EXPECT_DOUBLE_EQ(tarrow->compactContentOpacity(), std::isnan(duration) ? 0.5 : 1.0) << "the dimming delay";
    }
}

TEST_F(TarrowTest, ExpandingOnAnotherScreenBuildsANewWindowThere)
{
    open(TarrowState::expanded);
    // Keep hold of the first record, since lastWindow() will return the new one after the next
    // request.
    auto& first = lastWindow();
    start(tarrow->expand(otherScreen));
    runPending();
    EXPECT_FALSE(first.isLive()) << "the old window is closed first";
    ASSERT_EQ(windows.records.size(), 2u);
    // The top half of the other screen, 1080 / 2 = 540, at that screen's own x offset.
    EXPECT_EQ(lastWindow().setup.frame, QRect(1512, 0, 1920, 540));
    EXPECT_EQ(log, (Log{"state expanded spring 0.70"})) << "the state itself did not change: no hook";
}

TEST_F(TarrowTest, SurfaceWithoutCompactContentHidesOnCompact)
{
    make(Options{.withoutCompactContent = true});
    open(TarrowState::expanded);
    start(tarrow->compact(std::nullopt));
    // Long enough for a full hide, 0.25 s of wait and 0.15 s of fade, after which the window is
    // gone too.
    advance(0.5);
    EXPECT_EQ(tarrow->state(), TarrowState::hidden);
    EXPECT_FALSE(tarrow->hasLiveWindow());
}

TEST_F(TarrowTest, RequestsWithoutAnyScreenDoNothing)
{
    screens.setScreens({});
    runPending();
    auto finished = start(tarrow->expand(std::nullopt));
    // Checked before any event runs: with no screen to use, the request returns at once and does
    // not wait for a later turn.
    EXPECT_TRUE(*finished);
    runPending();
    EXPECT_TRUE(windows.records.empty());
}

TEST_F(TarrowTest, KeepVisibleHoldsAHideWhileThePointerIsOverTheChrome)
{
    make(Options{.hoverBehavior = TarrowHoverBehavior::keepVisible()});
    open(TarrowState::expanded);
    tarrow->updateHoverState(true, true);
    advance(0.6);
    log.clear();

    auto finished = start(tarrow->hide());
    // Far beyond the 0.4 s a hide normally takes, so the pointer alone is what holds it back.
    advance(1.0);
    EXPECT_EQ(tarrow->state(), TarrowState::expanded);
    EXPECT_FALSE(*finished);
    tarrow->updateHoverState(false, true);
    // The exit starts a compaction, which voids the waiting hide.
    advance(0.01);
    EXPECT_TRUE(*finished);
    // Covers the 0.25 s intermediate hide, after which the compaction publishes its state.
    advance(0.5);
    EXPECT_EQ(tarrow->state(), TarrowState::compact);
}

TEST_F(TarrowTest, AHookThatRequestsATransitionDoesNotRunItInsideTheStateChange)
{
    std::vector<TarrowState> statesSeenByHook;
    tarrow->setOnExpand([&] {
        statesSeenByHook.push_back(tarrow->state());
        start(tarrow->compact(std::nullopt));
        statesSeenByHook.push_back(tarrow->state());
    });
    start(tarrow->expand(std::nullopt));
    runPending();
    // The hook runs before the state changes, so the first entry is hidden. The second is hidden
    // as well because the compact request waits for a later turn.
    EXPECT_EQ(statesSeenByHook, (std::vector{TarrowState::hidden, TarrowState::hidden}));
    EXPECT_EQ(lastWindow().orderFrontCount, 1) << "the running body still shows its window";
    advance(1.0);
    EXPECT_EQ(tarrow->state(), TarrowState::compact);
}
