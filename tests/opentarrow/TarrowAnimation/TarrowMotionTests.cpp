/*
 * Checks how a running motion is handed over to a new animation with a new target. The new motion
 * starts from the old one's position and velocity at the hand-over time, and its own time counts
 * from there. A spring with a blend duration mixes the two for that long; without one it takes
 * over immediately.
 */
#include "TarrowAnimation/TarrowMotion.h"

#include <gtest/gtest.h>

namespace {

TEST(Motion, ABlendedSpringTakesOverTheRunningOneSmoothly)
{
    const TarrowMotion running(TarrowAnimation::spring(0.4, 0.7), 0, 100, 0);
    const double handOverAt = 0.15;
    // The third argument is the blend duration, so for 0.25 s the result differs from the plain
    // spring built below, and from then on it has to coincide with it.
    const auto blended = TarrowAnimation::spring(0.2, 1.0, 0.25);
    const TarrowMotion motion = TarrowMotion::retargeted(running, handOverAt, blended, 20);
    const TarrowMotion unblended(blended, running.position(handOverAt), 20, running.velocity(handOverAt));

    EXPECT_NEAR(motion.position(0), running.position(handOverAt), 1e-9);
    EXPECT_NEAR(motion.velocity(0), running.velocity(handOverAt), 1e-9);
    EXPECT_NE(motion.position(0.1), unblended.position(0.1)) << "still handing over";
    EXPECT_FALSE(motion.isSettled(0.24));

    // The velocity is the slope of the position throughout the hand-over.
    const double h = 1e-6;
    for (double t = 0.01; t < 0.4; t += 0.02) {
        EXPECT_NEAR(motion.velocity(t), (motion.position(t + h) - motion.position(t - h)) / (2 * h), 1e-3) << t;
    }
    for (double t : {0.25, 0.3, 0.5}) {
        EXPECT_NEAR(motion.position(t), unblended.position(t), 1e-9) << t;
    }
    EXPECT_TRUE(motion.isSettled(1.5));
    EXPECT_EQ(motion.target(), 20);
}

// The result must equal a fresh motion started from the running one's state at 0.1 s, whether that
// one was a spring or a curve.
TEST(Motion, ASpringWithoutBlendOrAfterACurveTakesOverAtOnce)
{
    const auto next = TarrowAnimation::spring(0.4, 0.85);
    for (const auto& first :
         {TarrowAnimation::spring(0.4, 0.7), TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeIn, 0.5)}) {
        const TarrowMotion running(first, 0, 100, 0);
        const TarrowMotion motion = TarrowMotion::retargeted(running, 0.1, next, 50);
        const TarrowMotion expected(next, running.position(0.1), 50, running.velocity(0.1));
        for (double t : {0.0, 0.05, 0.3}) {
            EXPECT_NEAR(motion.position(t), expected.position(t), 1e-9) << t;
            EXPECT_NEAR(motion.velocity(t), expected.velocity(t), 1e-9) << t;
        }
    }
}

} // namespace
