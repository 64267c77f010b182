/*
 * Computes where a value is, and how fast it moves, at a given time along an eased curve. Time
 * over duration gives the progress, a shared Qt easing curve turns that into a share of the way,
 * and velocity takes its slope from the same function.
 */
#include "TarrowAnimation/TarrowCurveMotion.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace {

using Easing = TarrowAnimation::Curve::Easing;

QEasingCurve bezier(QPointF first, QPointF second)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1, 1));
    return curve;
}

const QEasingCurve& easingCurve(Easing easing)
{
    // Built once, on first use, and then shared by every motion.
    static const QEasingCurve linear(QEasingCurve::Linear);
    static const QEasingCurve easeIn = bezier({0.42, 0}, {1, 1});
    static const QEasingCurve easeOut = bezier({0, 0}, {0.58, 1});
    static const QEasingCurve easeInOut = bezier({0.42, 0}, {0.58, 1});
    switch (easing) {
    case Easing::linear: return linear;
    case Easing::easeIn: return easeIn;
    case Easing::easeOut: return easeOut;
    case Easing::easeInOut: return easeInOut;
    }
    return linear;
}

} // namespace

// A negative, infinite or NaN duration becomes 0. Such a motion is at its target from time 0, and
// the early returns below keep it from dividing by zero.
TarrowCurveMotion::TarrowCurveMotion(TarrowAnimation::Curve curve, double from, double to)
    : easing_(curve.easing), from_(from), to_(to),
      duration_(std::isfinite(curve.duration) ? std::max(curve.duration, 0.0) : 0.0)
{
}

double TarrowCurveMotion::easedProgress(Easing easing, double progress)
{
    const double clamped = std::clamp(progress, 0.0, 1.0);
    if (clamped == 0 || clamped == 1) {
        return clamped;
    }
    return easingCurve(easing).valueForProgress(clamped);
}

double TarrowCurveMotion::position(double time) const
{
    if (time >= duration_) {
        return to_;
    }
    return from_ + (to_ - from_) * easedProgress(easing_, time / duration_);
}

double TarrowCurveMotion::velocity(double time) const
{
    if (time < 0 || time >= duration_) {
        return 0;
    }
    // The slope of the eased curve, taken over a small step inside [0, 1].
    constexpr double step = 1e-4;
    const double progress = time / duration_;
    // At progress 0 the step becomes one-sided, from 0 to 0.0001, so the slope is divided by the
    // actual width.
    const double low = std::max(progress - step, 0.0);
    const double high = std::min(progress + step, 1.0);
    const double slope = (easedProgress(easing_, high) - easedProgress(easing_, low)) / (high - low);
    return (to_ - from_) * slope / duration_;
}
