#pragma once

#include "TarrowAnimation/TarrowAnimation.h"

// One move of a damped spring of mass 1 from a start value to a target, with an initial
// velocity, solved in closed form. Times are seconds since the move began.
class TarrowSpringMotion {
public:
    TarrowSpringMotion(TarrowAnimation::Spring spring, double from, double to, double initialVelocity);

    double position(double time) const;
    double velocity(double time) const;

    // Both the distance to the target and the speed are too small to see: the distance is
    // below a thousandth of the move (or of one unit for a move of zero length), and the
    // speed would carry the value no further than that.
    bool isSettled(double time) const;

    double target() const { return target_; }
    // Radians per second of the undamped spring: 2π / response.
    double naturalFrequency() const { return naturalFrequency_; }
    double stiffness() const { return naturalFrequency_ * naturalFrequency_; }
    double dampingCoefficient() const { return 2 * dampingFraction_ * naturalFrequency_; }

private:
    enum class Regime { instant, underdamped, critical, overdamped };

    double displacement(double time) const;

    double target_;
    double initialDisplacement_;
    double initialVelocity_;
    double naturalFrequency_ = 0;
    double dampingFraction_ = 0;
    double settleDistance_;
    Regime regime_ = Regime::instant;
    // underdamped: decay rate and damped frequency; overdamped: the two real roots.
    double first_ = 0;
    double second_ = 0;
};
