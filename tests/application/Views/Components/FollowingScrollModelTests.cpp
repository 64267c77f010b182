/*
 * Drives a scroll model through made-up geometry and phase changes and checks two answers: whether
 * the view should scroll to the end now, and whether it still follows new text. A metrics pair
 * holds the content's height and the distance left to its end. The flag set by phases and
 * scrolling decides what a later growth does, so the calls within a test build on each other and
 * their order matters.
 */
#include "Views/Components/FollowingScrollModel.h"

#include <gtest/gtest.h>

using Phase = FollowingScrollModel::ScrollPhase;
using Metrics = FollowingScrollModel::ScrollMetrics;

TEST(FollowingScrollModel, OnlyGrowthOfMoreThanHalfAPointScrollsWhileFollowing)
{
    struct Case {
        bool following;
        double growth;
        bool scrolls;
    };
    // Growth of exactly 0.5 is still ignored and 0.6 scrolls, so the limit itself is excluded.
    // Shrinking by 10 does not scroll even while following.
    const Case cases[] = {{true, 0.5, false}, {true, 0.6, true}, {true, -10, false}, {false, 50, false}};
    for (const Case& item : cases) {
        FollowingScrollModel model(item.following);
        EXPECT_EQ(model.geometryChanged({100, 0}, {100 + item.growth, item.growth}), item.scrolls)
            << item.following << " " << item.growth;
        EXPECT_EQ(model.isFollowingLatest(), item.following); // growth never changes the flag
    }
}

TEST(FollowingScrollModel, ThePersonScrollingDecidesTheFlag)
{
    FollowingScrollModel model(true);
    EXPECT_TRUE(model.appeared());
    // Scrolling up by 30 points from the end stops the following…
    model.phaseChanged(Phase::interacting, {500, 0});
    EXPECT_FALSE(model.geometryChanged({500, 0}, {500, 30}));
    EXPECT_FALSE(model.isFollowingLatest());
    model.phaseChanged(Phase::idle, {500, 30});
    // The 30 points left exceed the 24-point limit, so going idle does not bring the following
    // back. The next 40 points of text then raise the distance from 30 to 70 without a scroll.
    EXPECT_FALSE(model.isFollowingLatest());
    // …so the next streamed text extends below the visible area.
    EXPECT_FALSE(model.geometryChanged({500, 30}, {540, 70}));
    // Back within 24 points of the end, it follows again.
    model.phaseChanged(Phase::interacting, {540, 70});
    model.geometryChanged({540, 70}, {540, 24});
    EXPECT_TRUE(model.isFollowingLatest());
    model.phaseChanged(Phase::idle, {540, 24});
    // The 60 points of new text push the distance from 24 to 84, yet it scrolls, because the flag
    // was settled before the growth.
    EXPECT_TRUE(model.geometryChanged({540, 24}, {600, 84}));
}

TEST(FollowingScrollModel, ADragHoldsScheduledScrollsBackAndOurOwnScrollingChangesNothing)
{
    FollowingScrollModel model(true);
    model.phaseChanged(Phase::tracking, {500, 10});
    EXPECT_TRUE(model.isFollowingLatest());
    // The flag and the permission to move are separate: during the drag the model still follows,
    // but a scheduled scroll must wait for idle.
    EXPECT_FALSE(model.scheduledScrollMoves());
    model.phaseChanged(Phase::idle, {500, 10});
    EXPECT_TRUE(model.scheduledScrollMoves());

    // Being 400 points from the end would stop the following if a person had scrolled there; the
    // animating phase leaves the flag alone.
    model.phaseChanged(Phase::animating, {500, 400});
    EXPECT_TRUE(model.isFollowingLatest());
    model.phaseChanged(Phase::idle, {500, 400});
    EXPECT_TRUE(model.isFollowingLatest());

    // Content shorter than the view is always near the end.
    EXPECT_EQ(FollowingScrollModel::metrics(100, 0, 244), (Metrics{100, 0}));
    // Starts with following off, so the true below can only come from the phase change reading a
    // distance of 0.
    FollowingScrollModel shortContent(false);
    shortContent.phaseChanged(Phase::interacting, FollowingScrollModel::metrics(100, 0, 244));
    EXPECT_TRUE(shortContent.isFollowingLatest());
}
