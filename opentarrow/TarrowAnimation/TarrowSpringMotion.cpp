/*
 * Evaluates a damped spring directly at a given time, with no stepping, so queries may come in any
 * order. The constructor picks one of four regimes from the damping fraction and stores the
 * constants its formula needs; displacement and velocity then switch on that regime. Displacement
 * is measured from the target, so it decays toward 0 when there is damping.
 */
#include "TarrowAnimation/TarrowSpringMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Damping fractions this close to 1 use the critically damped solution; the other two
// lose precision there.
constexpr double criticalTolerance = 1e-6;
constexpr double relativeSettleDistance = 1e-3;
constexpr double absoluteSettleDistance = 1e-3;

} // namespace

// The settle distance scales with the move: 0 to 200 gives 0.2. A move of zero length needs the
// fixed value, since the strict comparisons in isSettled could never hold against 0.
TarrowSpringMotion::TarrowSpringMotion(TarrowAnimation::Spring spring, double from, double to, double initialVelocity)
    : target_(to), initialDisplacement_(from - to), initialVelocity_(initialVelocity),
      settleDistance_(from == to ? absoluteSettleDistance : relativeSettleDistance * std::abs(to - from))
{
    // Written as a negation so that NaN is caught too. The regime stays instant, which puts the
    // position on the target from the start.
    if (!(spring.response > 0) || !std::isfinite(spring.response)) {
        return; // a spring without response arrives at once
    }
    naturalFrequency_ = 2 * std::numbers::pi / spring.response;
    dampingFraction_ = std::isfinite(spring.dampingFraction) ? std::max(spring.dampingFraction, 0.0) : 1.0;
    const double omega = naturalFrequency_;
    const double zeta = dampingFraction_;
    // Near 1 the damped frequency and the gap between the real roots approach 0, and the other
    // formulas divide by them.
    if (std::abs(zeta - 1) < criticalTolerance) {
        regime_ = Regime::critical;
    } else if (zeta < 1) {
        regime_ = Regime::underdamped;
        first_ = zeta * omega;
        second_ = omega * std::sqrt(1 - zeta * zeta);
    } else {
        regime_ = Regime::overdamped;
        // With a fraction of 1.25 the root is 0.75, so the two rates are -0.5 and -2 times omega.
        const double root = std::sqrt(zeta * zeta - 1);
        first_ = -omega * (zeta - root);
        second_ = -omega * (zeta + root);
    }
}

double TarrowSpringMotion::displacement(double t) const
{
    const double x0 = initialDisplacement_;
    const double v0 = initialVelocity_;
    switch (regime_) {
    case Regime::instant: return 0;
    case Regime::underdamped: {
        const double decay = first_;
        const double frequency = second_;
        return std::exp(-decay * t)
               * (x0 * std::cos(frequency * t) + (v0 + decay * x0) / frequency * std::sin(frequency * t));
    }
    case Regime::critical: {
        const double omega = naturalFrequency_;
        return std::exp(-omega * t) * (x0 + (v0 + omega * x0) * t);
    }
    case Regime::overdamped: {
        const double slow = first_;
        const double fast = second_;
        // Solves for the two shares that add up to x0 and whose rates add up to v0.
        const double fastShare = (v0 - slow * x0) / (fast - slow);
        return (x0 - fastShare) * std::exp(slow * t) + fastShare * std::exp(fast * t);
    }
    }
    return 0;
}

double TarrowSpringMotion::position(double time) const
{
    return target_ + displacement(std::max(time, 0.0));
}

// The time derivative of displacement, regime by regime; a change to one formula needs the
// matching change in the other.
double TarrowSpringMotion::velocity(double time) const
{
    const double t = std::max(time, 0.0);
    const double x0 = initialDisplacement_;
    const double v0 = initialVelocity_;
    switch (regime_) {
    case Regime::instant: return 0;
    case Regime::underdamped: {
        const double decay = first_;
        const double frequency = second_;
        const double sineShare = (v0 + decay * x0) / frequency;
        return std::exp(-decay * t)
               * (v0 * std::cos(frequency * t) - (decay * sineShare + x0 * frequency) * std::sin(frequency * t));
    }
    case Regime::critical: {
        const double omega = naturalFrequency_;
        return std::exp(-omega * t) * (v0 - omega * (v0 + omega * x0) * t);
    }
    case Regime::overdamped: {
        const double slow = first_;
        const double fast = second_;
        const double fastShare = (v0 - slow * x0) / (fast - slow);
        return slow * (x0 - fastShare) * std::exp(slow * t) + fast * fastShare * std::exp(fast * t);
    }
    }
    return 0;
}

bool TarrowSpringMotion::isSettled(double time) const
{
    if (regime_ == Regime::instant) {
        return true;
    }
    // Both tests are needed, because an underdamped spring crosses the target at speed. For a move
    // of 200 with a response of 0.5 s, the limits are 0.2 units and about 2.5 units per second.
    return std::abs(displacement(std::max(time, 0.0))) < settleDistance_
           && std::abs(velocity(time)) < settleDistance_ * naturalFrequency_;
}
