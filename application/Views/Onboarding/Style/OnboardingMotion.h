#pragma once

#include "TarrowAnimation/TarrowAnimation.h"
#include "TarrowAnimation/TarrowMotionPreference.h"

#include <optional>

// The setup views' three animations.
namespace OnboardingMotion {

// Hover, press, focus and selection changes of every setup control.
inline const TarrowAnimation feedback = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.16);
// Moving between setup steps.
inline const TarrowAnimation navigation = TarrowAnimation::spring(0.34, 0.9, 0);
// Each drift of the backdrop glow.
inline const TarrowAnimation ambient = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeInOut, 9);

// `feedback`, or none under reduced motion: the control's look then changes at once.
inline std::optional<TarrowAnimation> feedbackUnlessReduced()
{
    return TarrowMotionPreference::shared().reduceMotion() ? std::nullopt : std::optional(feedback);
}

} // namespace OnboardingMotion
