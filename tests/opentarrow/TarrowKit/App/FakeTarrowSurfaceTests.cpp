/*
 * Checks that a fake surface moves, publishes and calls its hooks when moves finish at once, and
 * that it can hold moves open on request. The immediate test runs its coroutines to the end with
 * runTask. The held test starts coroutines without awaiting them and alternates runPendingEvents
 * with checks, so it can look at a move that is still in flight.
 */
#include "FakeTarrowSurface.h"
#include "ManualTime.h"
#include "RunTask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Move = FakeTarrowSurface::Move;

// The fake stands in for the surface in the coordinator's tests: it must move, publish and call
// back as the contract says, and hold moves exactly as long as the test asks.
TEST(FakeTarrowSurface, MovesPublishTheNewStateCallItsHookOnceAndRecordTheirScreen)
{
    FakeTarrowSurface surface;
    std::vector<TarrowState> published;
    const Subscription subscription =
        surface.statePublisher().sink([&](TarrowState state) { published.push_back(state); });
    std::vector<std::string> hooks;
    surface.setOnExpand([&] { hooks.push_back("expand"); });
    surface.setOnHide([&] { hooks.push_back("hide"); });
    const TarrowScreen side{.name = "side"};
    surface.setScreenProvider([&] { return std::optional(side); });

    runTask(surface.expand(std::nullopt));
    runTask(surface.expand(TarrowScreen{.name = "main"}));
    runTask(surface.hide());
    // The leading hidden is the state delivered on subscribing. Expanding again while expanded
    // publishes nothing and calls no hook, though it is still recorded as a transition.
    EXPECT_EQ(published, (std::vector{TarrowState::hidden, TarrowState::expanded, TarrowState::hidden}));
    EXPECT_EQ(hooks, (std::vector<std::string>{"expand", "hide"}));
    ASSERT_EQ(surface.transitions.size(), 3U);
    EXPECT_EQ(surface.transitions[0].screen->name, "side");
    EXPECT_EQ(surface.transitions[1].screen->name, "main");
    EXPECT_FALSE(surface.hasLiveWindow());
}

TEST(FakeTarrowSurface, HeldMovesWaitForTheTestOrAreSupersededByTheNextMove)
{
    FakeTarrowSurface surface;
    surface.holdsTransitions = true;
    bool expanded = false;
    // The pointers are arguments because a coroutine copies its arguments into its frame, while
    // captures would die with this temporary lambda.
    auto expanding = [](FakeTarrowSurface* surface, bool* finished) -> QCoro::Task<> {
        co_await surface->expand(std::nullopt);
        *finished = true;
    }(&surface, &expanded);
    runPendingEvents();
    EXPECT_FALSE(expanded);
    EXPECT_EQ(surface.waitingTransitionCount(), 1U);

    bool compacted = false;
    auto compacting = [](FakeTarrowSurface* surface, bool* finished) -> QCoro::Task<> {
        co_await surface->compact(std::nullopt);
        *finished = true;
    }(&surface, &compacted);
    runPendingEvents();
    // Superseding does not strand the first caller: its co_await returns, and the transition is
    // marked instead.
    EXPECT_TRUE(expanded);
    EXPECT_TRUE(surface.transitions[0].superseded);
    EXPECT_FALSE(compacted);
    surface.finishTransitions();
    runPendingEvents();
    EXPECT_TRUE(compacted);
    EXPECT_FALSE(surface.transitions[1].superseded);
    EXPECT_EQ(surface.state(), TarrowState::compact);
}

} // namespace
