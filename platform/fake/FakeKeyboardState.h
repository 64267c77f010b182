#pragma once

#include "DoubleCopyKit/KeyboardState.h"

// The keyboard state a test sets.
class FakeKeyboardState final : public KeyboardState {
public:
    DoubleCopyInputEvidence capture() override
    {
        ++captures;
        return evidence;
    }
    void setFollowsKeyEvents(bool enabled) override { followsKeyEvents = enabled; }

    // Control held down, as while a person presses Control+C.
    static DoubleCopyInputEvidence controlDown()
    {
        return DoubleCopyInputEvidence{
            .appKitCommandActive = true, .quartzCommandActive = true, .leftCommandPressed = true};
    }

    DoubleCopyInputEvidence evidence = controlDown();
    bool followsKeyEvents = false;
    int captures = 0;
};
