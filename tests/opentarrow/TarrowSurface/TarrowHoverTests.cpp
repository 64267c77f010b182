/*
 * Checks how the pointer expands and compacts the surface, and what can delay or hold back the
 * compacting. updateHoverState takes whether the pointer hovers and whether it is in the admitted
 * region; a change between hovering and not hovering starts a transition, which the tests let run
 * by moving the harness clock. Two things stand between an exit and the compact state: the setting
 * that keeps the surface expanded, and a grace period after content size changes, during which the
 * exit is put off.
 */
#include "TarrowTestHarness.h"

using Log = std::vector<std::string>;

TEST_F(TarrowTest, PointerEnteringAndLeavingConvertsDirectlyWithTheHaptic)
{
    make(Options{.hoverBehavior = TarrowHoverBehavior::hapticFeedback()});
    open(TarrowState::compact);
    std::vector<bool> hovering;
    auto subscription = tarrow->isHoveringPublisher().sink([&](const bool& value) { hovering.push_back(value); });

    tarrow->updateHoverState(true, true);
    runPending();
    EXPECT_EQ(log, (Log{"onExpand", "state expanded spring 0.85"})) << "no intermediate hide for hover";
    EXPECT_EQ(haptics.count, 1);
    advance(0.4);
    tarrow->updateHoverState(true, true);
    EXPECT_EQ(haptics.count, 1) << "no change, no haptic";

    log.clear();
    tarrow->updateHoverState(false, true);
    runPending();
    EXPECT_EQ(log, (Log{"onCompact", "state compact spring 0.85"}));
    // The exit plays the haptic as well, which makes two for one visit.
    EXPECT_EQ(haptics.count, 2);
    EXPECT_EQ(hovering, (std::vector{false, true, false}));
}

TEST_F(TarrowTest, HoverOutsideTheAdmittedRegionCountsAsAnExitAndWhileHiddenChangesNothing)
{
    // Nothing is shown yet, so the entry is not even recorded as hovering and no window is made.
    tarrow->updateHoverState(true, true);
    runPending();
    EXPECT_FALSE(tarrow->isHovering());
    EXPECT_TRUE(windows.records.empty());

    open(TarrowState::compact);
    tarrow->updateHoverState(true, true);
    advance(0.5);
    // The pointer still hovers but is outside the admitted region, which has the same effect as
    // leaving.
    tarrow->updateHoverState(true, false);
    EXPECT_FALSE(tarrow->isHovering());
    advance(0.5);
    EXPECT_EQ(tarrow->state(), TarrowState::compact);
}

TEST_F(TarrowTest, AnExitWhilePassingThroughHiddenLetsTheNextEntryExpandAgain)
{
    open(TarrowState::compact);
    tarrow->updateHoverState(true, true);
    advance(0.5);
    ASSERT_EQ(tarrow->state(), TarrowState::expanded);

    // Expanded to compact passes through hidden; the pointer leaves meanwhile.
    start(tarrow->compact(std::nullopt));
    // Runs the transition as far as its hidden middle without moving the clock; the compact half
    // follows during the later advance.
    runPending();
    ASSERT_EQ(tarrow->state(), TarrowState::hidden);
    tarrow->updateHoverState(false, true);
    // The exit must be recorded even though the surface is hidden. Otherwise the next entry would
    // be no change, and the panel would stay compact.
    EXPECT_FALSE(tarrow->isHovering());
    advance(1.0);
    ASSERT_EQ(tarrow->state(), TarrowState::compact);

    tarrow->updateHoverState(true, true);
    advance(0.5);
    EXPECT_EQ(tarrow->state(), TarrowState::expanded) << "the pointer coming back opens the panel";
}

TEST_F(TarrowTest, StaysExpandedOnHoverExitHoldsTheExitUntilTheNextHoverChange)
{
    open(TarrowState::compact);
    tarrow->updateHoverState(true, true);
    advance(0.5);
    tarrow->setStaysExpandedOnHoverExit(true);
    tarrow->updateHoverState(false, true);
    EXPECT_FALSE(tarrow->isHovering());
    // Turning the setting off does not make up for the exit it held back. The surface stays
    // expanded until a new entry and exit are reported.
    tarrow->setStaysExpandedOnHoverExit(false);
    advance(1.0);
    EXPECT_EQ(tarrow->state(), TarrowState::expanded);
    tarrow->updateHoverState(true, true);
    tarrow->updateHoverState(false, true);
    advance(0.5);
    EXPECT_EQ(tarrow->state(), TarrowState::compact);
}

TEST_F(TarrowTest, LayoutGraceDefersAHoverExitUntilItExpires)
{
    open(TarrowState::compact);
    tarrow->updateHoverState(true, true);
    advance(0.5);

    std::vector<bool> grace;
    auto subscription = tarrow->isLayoutGraceActivePublisher().sink([&](const bool& value) { grace.push_back(value); });
    // Changes 0.2 s apart keep one waiter and end the grace 0.6 s after the last.
    for (int change = 0; change < 3; ++change) {
        // The changes come at 0, 0.2 and 0.4 and the loop ends at 0.6, so the grace runs out at
        // 0.4 + 0.6 = 1.0. The checks below fall at 0.95, still active, and at 1.01, expired.
        tarrow->noteExpandedContentSizeChange();
        advance(0.2);
    }
    EXPECT_EQ(clock.sleeperCount(), 1u);
    tarrow->updateHoverState(false, true);
    advance(0.35);
    EXPECT_EQ(tarrow->state(), TarrowState::expanded);
    EXPECT_TRUE(tarrow->isLayoutGraceActive());
    advance(0.06);
    EXPECT_FALSE(tarrow->isLayoutGraceActive());
    // Three size changes extend one grace period, so subscribers see a single true and not one per
    // change.
    EXPECT_EQ(grace, (std::vector{false, true, false}));
    advance(0.01);
    EXPECT_EQ(tarrow->state(), TarrowState::compact) << "the deferred exit runs at expiry";

    // A pointer that comes back before expiry cancels the deferred exit.
    tarrow->updateHoverState(true, true);
    advance(0.5);
    tarrow->noteExpandedContentSizeChange();
    tarrow->updateHoverState(false, true);
    tarrow->updateHoverState(true, true);
    // Well past the 0.6 second grace, so a deferred exit that had survived the second entry would
    // have compacted the surface by now.
    advance(1.0);
    EXPECT_EQ(tarrow->state(), TarrowState::expanded);
}

TEST_F(TarrowTest, LayoutGraceOfZeroNeverHoldsAnExitAndOnlyExpandedStartsOne)
{
    open(TarrowState::compact);
    // A size change on the compact surface must not start a grace, or the next exit would be put
    // off for no reason.
    tarrow->noteExpandedContentSizeChange();
    EXPECT_FALSE(tarrow->isLayoutGraceActive()) << "only while expanded";

    tarrow->updateHoverState(true, true);
    advance(0.5);
    tarrow->noteExpandedContentSizeChange();
    ASSERT_TRUE(tarrow->isLayoutGraceActive());
    auto configuration = tarrow->transitionConfiguration();
    configuration.layoutGraceDuration = 0;
    tarrow->setTransitionConfiguration(configuration);
    // The new duration is checked after the next size change: with 0 it ends the grace already
    // running instead of extending it, so the exit below takes effect straight away.
    tarrow->noteExpandedContentSizeChange();
    EXPECT_FALSE(tarrow->isLayoutGraceActive()) << "ends the running grace at once";
    tarrow->updateHoverState(false, true);
    advance(0.5);
    EXPECT_EQ(tarrow->state(), TarrowState::compact);
}

TEST_F(TarrowTest, LeavingExpandedEndsTheGraceAndDropsADeferredExit)
{
    open(TarrowState::expanded);
    tarrow->updateHoverState(true, true);
    advance(0.1);
    tarrow->noteExpandedContentSizeChange();
    // This exit is deferred, because the size change just before it started a grace period.
    tarrow->updateHoverState(false, true);
    start(tarrow->hide());
    runPending();
    EXPECT_FALSE(tarrow->isLayoutGraceActive());
    // Runs past the moment the grace would have ended, when a leftover exit would have acted on
    // the hidden surface.
    advance(1.0);
    EXPECT_EQ(tarrow->state(), TarrowState::hidden);
    EXPECT_EQ(windows.records.size(), 1u) << "nothing compacted the hidden surface at expiry";
}

TEST_F(TarrowTest, HooksFireOncePerDistinctState)
{
    open(TarrowState::expanded);
    start(tarrow->compact(std::nullopt));
    advance(1.0);
    start(tarrow->compact(std::nullopt));
    advance(1.0);
    // Going from expanded to compact by request passes through hidden, so both states are logged,
    // unlike the direct change on hover. The second request finds the surface already compact and
    // adds nothing.
    EXPECT_EQ(log, (Log{"onHide", "state hidden spring 1.00", "onCompact", "state compact spring 0.85"}));
}
