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
    bool commandSignalIsActivity() const override { return activityStandsForKeys; }

    // Control held down, as while a person presses Control+C.
    static DoubleCopyInputEvidence controlDown()
    {
        return DoubleCopyInputEvidence{
            .appKitCommandActive = true, .quartzCommandActive = true, .leftCommandPressed = true};
    }

    // Recent input in a session whose keys cannot be seen, as a Wayland session reports it.
    static DoubleCopyInputEvidence recentActivity() { return DoubleCopyInputEvidence{.quartzCommandActive = true}; }

    DoubleCopyInputEvidence evidence = controlDown();
    // Whether the command signal stands for input activity (set with `recentActivity`).
    bool activityStandsForKeys = false;
    bool followsKeyEvents = false;
    int captures = 0;
};
