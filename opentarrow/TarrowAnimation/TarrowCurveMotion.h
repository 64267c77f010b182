#pragma once

#include "TarrowAnimation/TarrowAnimation.h"

// One move along an eased curve from a start value to a target over the curve's duration.
// Times are seconds since the move began; the eased curves are the usual cubic Béziers:
// easeIn (0.42, 0, 1, 1), easeOut (0, 0, 0.58, 1), easeInOut (0.42, 0, 0.58, 1).
class TarrowCurveMotion {
public:
    TarrowCurveMotion(TarrowAnimation::Curve curve, double from, double to);

    // The eased share of the way done at `progress` (0 to 1, clamped).
    static double easedProgress(TarrowAnimation::Curve::Easing easing, double progress);

    double position(double time) const;
    double velocity(double time) const;
    bool isSettled(double time) const { return time >= duration_; }

    double target() const { return to_; }

private:
    TarrowAnimation::Curve::Easing easing_;
    double from_;
    double to_;
    double duration_;
};
