#pragma once

#include "Support/Published.h"

// Whether the desktop asks for reduced motion, for views to read and observe. Each view
// decides what it changes when motion is reduced. One per process, main thread only.
class TarrowMotionPreference {
public:
    static TarrowMotionPreference& shared();

    void setReduceMotion(bool reduce) { reduceMotion = reduce; }

    Published<bool> reduceMotion{false};

private:
    TarrowMotionPreference() = default;
};
