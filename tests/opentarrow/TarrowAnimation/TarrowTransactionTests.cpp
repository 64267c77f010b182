/*
 * Checks that an animation set around a block of code is the current one while that block runs and
 * that the previous one returns afterwards. State changed inside the block notifies its observers
 * before the block ends, so an observer can read the current animation and pass it to an animated
 * value. That is how a view learns how to move without the state carrying an animation.
 */
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowAnimation/TarrowTransaction.h"

#include "Support/Published.h"
#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

const TarrowAnimation outerAnimation = TarrowAnimation::spring(0.4, 0.7);
const TarrowAnimation innerAnimation = TarrowAnimation::spring(0.4, 1.0);

TEST(Transaction, TheInnermostAnimationIsCurrentAndTheOuterOneComesBack)
{
    std::vector<std::optional<TarrowAnimation>> seen;
    EXPECT_EQ(TarrowTransaction::current(), std::nullopt);
    TarrowTransaction::with(outerAnimation, [&] {
        seen.push_back(TarrowTransaction::current());
        TarrowTransaction::with(innerAnimation, [&] { seen.push_back(TarrowTransaction::current()); });
        // An explicit nullopt hides the outer animation instead of falling back to it, so part of
        // an animated change can be made to jump.
        TarrowTransaction::with(std::nullopt, [&] { seen.push_back(TarrowTransaction::current()); });
        seen.push_back(TarrowTransaction::current());
    });
    EXPECT_EQ(seen, (std::vector<std::optional<TarrowAnimation>>{outerAnimation, innerAnimation, std::nullopt,
                                                                 outerAnimation}));
    EXPECT_EQ(TarrowTransaction::current(), std::nullopt);

    // The body's result is passed through to the caller.
    EXPECT_EQ(TarrowTransaction::with(outerAnimation, [] { return 7; }), 7);
}

TEST(Transaction, ABodyThatThrowsStillRestoresTheOuterAnimation)
{
    // The exception is caught inside the outer block, so both levels can be checked: first the
    // outer animation is back, then none.
    TarrowTransaction::with(outerAnimation, [] {
        EXPECT_THROW(TarrowTransaction::with(innerAnimation, [] { throw std::runtime_error("state change failed"); }),
                     std::runtime_error);
        EXPECT_EQ(TarrowTransaction::current(), outerAnimation);
    });
    EXPECT_EQ(TarrowTransaction::current(), std::nullopt);
}

// A view that follows a published state with an animated value, the way panel views do.
TEST(Transaction, AnObserverMovesWithTheAnimationOfTheChangeThatNotifiedIt)
{
    ManualClock clock;
    auto frameClock = std::make_unique<TarrowFrameClock>(clock);
    Published<double> state(0);
    TarrowAnimatedValue<double> height(*frameClock, 0);
    auto observation = state.observe([&](const double& target) { height.set(target, TarrowTransaction::current()); });

    TarrowTransaction::with(outerAnimation, [&] { state = 100; });
    EXPECT_TRUE(height.isAnimating());
    EXPECT_EQ(height.targetValue(), 100);
    // The motion has started, but the clock hasn't moved since, so the start position is still
    // presented.
    EXPECT_EQ(height.presentedValue(), 0);

    state = 30; // outside any transaction: no animation
    EXPECT_FALSE(height.isAnimating());
    EXPECT_EQ(height.presentedValue(), 30);

    // There is no fixture here to do this: the frame clock has to go and the event loop has to run
    // while the local clock still exists.
    frameClock.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

} // namespace
