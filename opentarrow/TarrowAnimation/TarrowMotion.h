#pragma once

#include "TarrowAnimation/TarrowAnimation.h"
#include "TarrowAnimation/TarrowCurveMotion.h"
#include "TarrowAnimation/TarrowSpringMotion.h"

#include <optional>
#include <variant>

// One move of a value along an animation of either kind. Times are seconds since the
// move began.
class TarrowMotion {
public:
    TarrowMotion(const TarrowAnimation& animation, double from, double to, double initialVelocity);

    // A new move toward `to` that takes over `running` at `time` (seconds into it) from
    // its position and velocity there, so the value never jumps. A spring with a blend
    // duration hands over gradually from the running spring over that time.
    static TarrowMotion retargeted(const TarrowMotion& running, double time, const TarrowAnimation& animation,
                                   double to);

    double position(double time) const;
    double velocity(double time) const;
    bool isSettled(double time) const;
    double target() const;

private:
    double primaryPosition(double time) const;
    double primaryVelocity(double time) const;
    bool primaryIsSettled(double time) const;

    TarrowAnimation animation_;
    std::variant<TarrowSpringMotion, TarrowCurveMotion> primary_;
    // The spring that was running, carried on toward the new target while the new one takes over.
    std::optional<TarrowSpringMotion> handedOver_;
    double blendDuration_ = 0;
};
