#pragma once

// Plays the short haptic pulse that marks the pointer crossing the chrome's edge, where the
// hardware can. Main thread only.
class TarrowHaptics {
public:
    virtual ~TarrowHaptics() = default;
    virtual void performAlignment() = 0;
};
