#pragma once

#include "DoubleCopyKit/KeyboardState.h"

class InputActivity;

// The keyboard state of a Wayland session. XWayland sees the keys only while an X window
// has the focus (or the compositor lets X clients see keys typed elsewhere), so the X
// evidence stays, and the session's input activity stands in where the keys cannot be
// seen: `quartzCommandActive` says whether the session reported input within
// InputActivity::idleTimeout before the copy (see InputActivity for when it does not), and
// both durations are the seconds since the last input the session reported. The other
// four fields and the modifier's times are the X keyboard's. Main thread only.
class WaylandKeyboardState final : public KeyboardState {
public:
    // Both must outlive this object.
    WaylandKeyboardState(KeyboardState& xKeyboard, const InputActivity& activity);

    DoubleCopyInputEvidence capture() override;
    bool modifierDownAtCopy(const PublicationInputTimes& times) const override;
    bool commandSignalIsActivity() const override { return true; }
    void setFollowsKeyEvents(bool enabled) override;

private:
    KeyboardState& xKeyboard_;
    const InputActivity& activity_;
};
