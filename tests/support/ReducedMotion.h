#pragma once

#include "TarrowAnimation/TarrowMotionPreference.h"

// Turns reduced motion on or off for one test, and back off when it ends.
class ReducedMotion {
public:
    explicit ReducedMotion(bool reduce) { TarrowMotionPreference::shared().setReduceMotion(reduce); }
    ~ReducedMotion() { TarrowMotionPreference::shared().setReduceMotion(false); }
};
