#pragma once

#include "DoubleCopyKit/DoubleCopyInputEvidence.h"

// Samples the keyboard state that tells a copy made with the shortcut from one made by
// a program. Main thread only; reads only the current state, never every keystroke.
class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    virtual DoubleCopyInputEvidence capture() = 0;

    // While enabled, the adapter may follow key events to time the last key press and
    // the last modifier change precisely; only diagnostics enable it.
    virtual void setFollowsKeyEvents(bool enabled) { (void)enabled; }
};
