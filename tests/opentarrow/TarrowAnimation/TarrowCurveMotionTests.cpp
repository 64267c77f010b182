/*
 * Checks curve motions, which map elapsed time through an easing to a position between start and
 * target. Eased progress is tested on its own first, then the position, velocity and settling
 * built on it. Interior points are compared within a tolerance, whereas both ends must be exact so
 * that a move starts and lands without a residue.
 */
#include "TarrowAnimation/TarrowCurveMotion.h"

#include <gtest/gtest.h>

namespace {

using Easing = TarrowAnimation::Curve::Easing;

TEST(CurveMotion, EasedProgressFollowsTheCubicBeziers)
{
    struct Case {
        Easing easing;
        double atQuarter;
        double atHalf;
        double atThreeQuarters;
    };
    // Reference values of the Béziers (0.42,0,1,1), (0,0,0.58,1) and (0.42,0,0.58,1),
    // solved independently by bisection. Qt's Bézier solver is good to a few ten-thousandths,
    // far below a visible step.
    const double tolerance = 5e-4;
    for (const auto& c :
         {Case{Easing::linear, 0.25, 0.5, 0.75}, Case{Easing::easeIn, 0.09346, 0.31536, 0.62186},
          Case{Easing::easeOut, 0.37814, 0.68464, 0.90654}, Case{Easing::easeInOut, 0.12916, 0.5, 0.87084}}) {
        SCOPED_TRACE(static_cast<int>(c.easing));
        EXPECT_EQ(TarrowCurveMotion::easedProgress(c.easing, 0), 0);
        EXPECT_NEAR(TarrowCurveMotion::easedProgress(c.easing, 0.25), c.atQuarter, tolerance);
        EXPECT_NEAR(TarrowCurveMotion::easedProgress(c.easing, 0.5), c.atHalf, tolerance);
        EXPECT_NEAR(TarrowCurveMotion::easedProgress(c.easing, 0.75), c.atThreeQuarters, tolerance);
        EXPECT_EQ(TarrowCurveMotion::easedProgress(c.easing, 1), 1);
        // Progress outside 0 to 1 is clamped, so a late frame can't carry a move past its target.
        EXPECT_EQ(TarrowCurveMotion::easedProgress(c.easing, -0.5), 0);
        EXPECT_EQ(TarrowCurveMotion::easedProgress(c.easing, 1.5), 1);
    }
}

TEST(CurveMotion, MovesFromStartToTargetOverItsDuration)
{
    const TarrowCurveMotion motion({.easing = Easing::easeOut, .duration = 0.2}, 10, 30);
    EXPECT_EQ(motion.position(0), 10);
    // Half the duration gives the easing's value at 0.5: 10 + 20 * 0.68464 is about 23.69.
    EXPECT_NEAR(motion.position(0.1), 10 + 20 * 0.68464, 0.01);
    EXPECT_EQ(motion.position(0.2), 30);
    EXPECT_EQ(motion.position(1), 30);
    EXPECT_FALSE(motion.isSettled(0.199));
    EXPECT_TRUE(motion.isSettled(0.2));

    // The velocity is the slope of the position.
    const double h = 1e-6;
    for (double t : {0.02, 0.1, 0.17}) {
        EXPECT_NEAR(motion.velocity(t), (motion.position(t + h) - motion.position(t - h)) / (2 * h), 0.05) << t;
    }
    EXPECT_EQ(motion.velocity(0.2), 0);

    const TarrowCurveMotion linear({.easing = Easing::linear, .duration = 0.5}, 0, 100);
    // A linear move has constant speed: 100 units in 0.5 s are 200 per second.
    EXPECT_NEAR(linear.velocity(0.25), 200, 1e-6);
}

// Dividing elapsed time by the duration would give 0/0 at time 0 for the first case, so such
// curves must count as already arrived.
TEST(CurveMotion, AZeroOrNegativeDurationArrivesAtOnce)
{
    for (double duration : {0.0, -0.3}) {
        const TarrowCurveMotion motion({.easing = Easing::easeInOut, .duration = duration}, 0, 1);
        EXPECT_TRUE(motion.isSettled(0)) << duration;
        EXPECT_EQ(motion.position(0), 1) << duration;
    }
}

} // namespace
