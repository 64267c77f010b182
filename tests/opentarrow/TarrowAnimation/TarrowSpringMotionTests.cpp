/*
 * Checks the spring solution against the equation it has to satisfy and against known settling
 * times and overshoots. The parameterized test covers underdamped, critically damped and
 * overdamped springs, with and without initial velocity. The remaining tests look at when a spring
 * counts as settled, which decides when an animation ends, and at inputs that leave nothing to
 * solve.
 */
#include "TarrowAnimation/TarrowSpringMotion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct SpringCase {
    std::string name;
    double dampingFraction;
    double from;
    double to;
    double initialVelocity;
};

class SpringSolution : public testing::TestWithParam<SpringCase> {};

// The panel's three springs (response 0.4), an overdamped one, moves with an initial
// velocity, and a move of zero length that only has velocity.
INSTANTIATE_TEST_SUITE_P(Springs, SpringSolution,
                         testing::Values(SpringCase{"opening", 0.7, 0, 100, 0}, SpringCase{"closing", 1.0, 100, 0, 0},
                                         SpringCase{"conversion", 0.85, -20, 40, 0},
                                         SpringCase{"overdamped", 1.6, 0, 1, 0},
                                         SpringCase{"underdampedWithVelocity", 0.7, 10, 0, 500},
                                         SpringCase{"criticalWithVelocity", 1.0, 0, 1, -30},
                                         SpringCase{"overdampedWithVelocity", 2.5, 5, 5.5, 12},
                                         SpringCase{"zeroMoveWithVelocity", 0.85, 3, 3, 80}),
                         [](const auto& info) { return info.param.name; });

TEST_P(SpringSolution, StartsAtItsStateObeysTheSpringEquationAndEndsAtTheTarget)
{
    const auto& c = GetParam();
    const TarrowSpringMotion motion({.response = 0.4, .dampingFraction = c.dampingFraction}, c.from, c.to,
                                    c.initialVelocity);

    EXPECT_NEAR(motion.position(0), c.from, 1e-9);
    EXPECT_NEAR(motion.velocity(0), c.initialVelocity, 1e-9);
    // With mass 1 the stiffness is the square of 2 pi / response, about 246.7 here, and the
    // damping coefficient is 4 pi * fraction / response, about 22 for a fraction of 0.7.
    EXPECT_NEAR(motion.stiffness(), std::pow(2 * std::numbers::pi / 0.4, 2), 1e-9);
    EXPECT_NEAR(motion.dampingCoefficient(), 4 * std::numbers::pi * c.dampingFraction / 0.4, 1e-9);

    // x'' + c x' + k (x - target) = 0, with the velocity the derivative of the position;
    // checked by central differences along the move.
    const double h = 1e-5;
    // Tolerances grow with the size of the motion. A tenth of the velocity stands in for distance
    // when the move is short: from 10 to 0 at 500 per second gives 50, and the floor of 1 covers
    // tiny moves.
    const double scale = std::max({std::abs(c.to - c.from), std::abs(c.initialVelocity) * 0.1, 1.0});
    for (double t = 0.01; t < 1.0; t += 0.037) {
        const double x = motion.position(t);
        const double slope = (motion.position(t + h) - motion.position(t - h)) / (2 * h);
        const double acceleration = (motion.velocity(t + h) - motion.velocity(t - h)) / (2 * h);
        EXPECT_NEAR(motion.velocity(t), slope, 1e-4 * scale) << "t=" << t;
        const double residual =
            acceleration + motion.dampingCoefficient() * motion.velocity(t) + motion.stiffness() * (x - c.to);
        // The residual is an acceleration, so its tolerance is a distance multiplied by the
        // stiffness.
        EXPECT_NEAR(residual, 0, 1e-3 * scale * motion.stiffness()) << "t=" << t;
    }

    EXPECT_NEAR(motion.position(5), c.to, 1e-6);
    EXPECT_NEAR(motion.velocity(5), 0, 1e-6);
    EXPECT_TRUE(motion.isSettled(5));
    EXPECT_FALSE(motion.isSettled(0.05));
}

// The last moment a move of the spring is still visibly moving, found on a 1 ms grid.
double settlingTime(const TarrowSpringMotion& motion)
{
    double last = 0;
    // Scans the whole range instead of stopping at the first settled moment, because an
    // overshooting spring passes through its target while still moving. A motion that is settled
    // throughout yields 0.
    for (double t = 0; t < 3; t += 0.001) {
        if (!motion.isSettled(t)) {
            last = t;
        }
    }
    return last;
}

TEST(SpringMotion, ThePanelSpringsSettleAndOvershootAsTheirDampingSays)
{
    struct Case {
        double dampingFraction;
        double settlingTime;
        double overshoot; // share of the move carried past the target
    };
    // Reference values from the closed form of a unit spring (response 0.4, mass 1) and
    // settling at a thousandth of the move.
    for (const auto& c : {Case{0.7, 0.655, 0.046}, Case{1.0, 0.588, 0.0}, Case{0.85, 0.565, 0.0063}}) {
        SCOPED_TRACE(c.dampingFraction);
        const TarrowSpringMotion motion({.response = 0.4, .dampingFraction = c.dampingFraction}, 0, 100, 0);
        EXPECT_NEAR(settlingTime(motion), c.settlingTime, 0.003);
        double highest = 0;
        for (double t = 0; t < 2; t += 0.0005) {
            highest = std::max(highest, motion.position(t));
        }
        EXPECT_NEAR((highest - 100) / 100, c.overshoot, 0.0005);
    }
}

// Settling is judged as a share of the move. With a fixed distance as the threshold, a move of
// 5000 would run far longer than one of 0.01.
TEST(SpringMotion, SettlingTimeDoesNotDependOnTheSizeOfTheMove)
{
    const TarrowAnimation::Spring spring{.response = 0.4, .dampingFraction = 0.85};
    const double reference = settlingTime(TarrowSpringMotion(spring, 0, 1, 0));
    for (double size : {0.01, 37.0, 5000.0}) {
        EXPECT_NEAR(settlingTime(TarrowSpringMotion(spring, 0, size, 0)), reference, 0.002) << size;
    }
}

// A move of zero length leaves no distance to take a share of, so rest has to be recognised
// without it. With an initial velocity, the same move does swing out and back.
TEST(SpringMotion, ARestingValueWithoutVelocityIsSettledAtOnce)
{
    const TarrowSpringMotion motion({.response = 0.4, .dampingFraction = 0.7}, 42, 42, 0);
    EXPECT_TRUE(motion.isSettled(0));
    EXPECT_EQ(motion.position(0.2), 42);
}

TEST(SpringMotion, ASpringWithoutResponseArrivesAtOnce)
{
    // The spring's frequency is 2 pi / response, which is undefined for 0. NaN is listed
    // separately because every ordered comparison with it is false, so a test like response <= 0
    // would let it through.
    for (double response : {0.0, -1.0, std::nan("")}) {
        const TarrowSpringMotion motion({.response = response, .dampingFraction = 0.7}, 0, 10, 5);
        EXPECT_TRUE(motion.isSettled(0)) << response;
        EXPECT_EQ(motion.position(0), 10) << response;
        // The initial velocity of 5 is dropped, because a motion that has arrived must be at rest.
        EXPECT_EQ(motion.velocity(0), 0) << response;
    }
}

} // namespace
