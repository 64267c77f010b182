#pragma once

#include "TarrowAnimation/TarrowAnimation.h"

// How the update prompts move: hover and press looks ease out over a tenth of a second; the
// top-bar button fades and grows in, and shrinks and fades out.
namespace UpdatePromptMotion {

inline const TarrowAnimation hover = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.1);
inline const TarrowAnimation press = hover;
inline const TarrowAnimation appearance = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.2);
// The scale the top-bar button appears from and disappears to.
inline constexpr double appearanceScale = 0.88;

} // namespace UpdatePromptMotion
