/*
 * Plays a value's move by forwarding each query to a spring or a curve held in a variant, and lets
 * a new move take over a running one without a jump. Retargeting samples the old move's position
 * and velocity and starts the new one from them. If both are springs and a blend is asked for, a
 * second spring with the old settings runs beside the new one, and position and velocity mix the
 * two until the blend ends.
 */
#include "TarrowAnimation/TarrowMotion.h"

#include <algorithm>
#include <cmath>

namespace {

std::variant<TarrowSpringMotion, TarrowCurveMotion> makeMotion(const TarrowAnimation& animation, double from, double to,
                                                               double initialVelocity)
{
    if (const auto* spring = std::get_if<TarrowAnimation::Spring>(&animation.value)) {
        return TarrowSpringMotion(*spring, from, to, initialVelocity);
    }
    // A curve has no use for the initial velocity, so only springs carry speed over.
    return TarrowCurveMotion(std::get<TarrowAnimation::Curve>(animation.value), from, to);
}

// Share of the new spring while one hands over to it: eases in and out, so neither the
// position nor the velocity jumps at either end.
double handOverWeight(double progress)
{
    // Times outside the blend clamp to its ends; a quarter of the way in, the weight is 0.0625 *
    // 2.5 = 0.156.
    const double u = std::clamp(progress, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

double handOverWeightRate(double progress, double duration)
{
    if (progress <= 0 || progress >= 1) {
        return 0;
    }
    // Derivative of handOverWeight over time, by the chain rule: halfway through a 0.4 s blend it
    // is 6 * 0.25 / 0.4 = 3.75 per second.
    return 6 * progress * (1 - progress) / duration;
}

} // namespace

TarrowMotion::TarrowMotion(const TarrowAnimation& animation, double from, double to, double initialVelocity)
    : animation_(animation), primary_(makeMotion(animation, from, to, initialVelocity))
{
}

TarrowMotion TarrowMotion::retargeted(const TarrowMotion& running, double time, const TarrowAnimation& animation,
                                      double to)
{
    const double from = running.position(time);
    const double velocity = running.velocity(time);
    TarrowMotion motion(animation, from, to, velocity);
    const auto* newSpring = std::get_if<TarrowAnimation::Spring>(&animation.value);
    const auto* oldSpring = std::get_if<TarrowAnimation::Spring>(&running.animation_.value);
    // Curves and settled springs are replaced outright. Demanding a positive, finite duration also
    // keeps the later divisions by blendDuration_ defined.
    if (newSpring && oldSpring && newSpring->blendDuration > 0 && std::isfinite(newSpring->blendDuration)
        && !running.isSettled(time)) {
        // Starts from the same position and velocity as the new spring, so the mix is continuous
        // at time 0.
        motion.handedOver_ = TarrowSpringMotion(*oldSpring, from, to, velocity);
        motion.blendDuration_ = newSpring->blendDuration;
    }
    return motion;
}

double TarrowMotion::primaryPosition(double time) const
{
    return std::visit([time](const auto& motion) { return motion.position(time); }, primary_);
}

double TarrowMotion::primaryVelocity(double time) const
{
    return std::visit([time](const auto& motion) { return motion.velocity(time); }, primary_);
}

bool TarrowMotion::primaryIsSettled(double time) const
{
    return std::visit([time](const auto& motion) { return motion.isSettled(time); }, primary_);
}

double TarrowMotion::position(double time) const
{
    if (!handedOver_ || time >= blendDuration_) {
        return primaryPosition(time);
    }
    const double weight = handOverWeight(time / blendDuration_);
    return (1 - weight) * handedOver_->position(time) + weight * primaryPosition(time);
}

double TarrowMotion::velocity(double time) const
{
    if (!handedOver_ || time >= blendDuration_) {
        return primaryVelocity(time);
    }
    const double progress = time / blendDuration_;
    const double weight = handOverWeight(progress);
    // Product rule: the last term is the motion caused by the weight itself shifting between the
    // two springs.
    return (1 - weight) * handedOver_->velocity(time) + weight * primaryVelocity(time)
           + handOverWeightRate(progress, blendDuration_) * (primaryPosition(time) - handedOver_->position(time));
}

bool TarrowMotion::isSettled(double time) const
{
    // During a blend the move counts as unsettled even if the new spring is already at rest.
    return (!handedOver_ || time >= blendDuration_) && primaryIsSettled(time);
}

double TarrowMotion::target() const
{
    return std::visit([](const auto& motion) { return motion.target(); }, primary_);
}
