#pragma once

// Plays the short haptic pulses of the panel where the hardware can: the alignment pulse
// when the pointer crosses the chrome's edge, and the level-change pulse that confirms an
// action. Main thread only.
class TarrowHaptics {
public:
    virtual ~TarrowHaptics() = default;
    virtual void performAlignment() = 0;
    virtual void performLevelChange() = 0;

    // The process's default performer; none (the start) when the hardware has no haptics.
    // A later install replaces the earlier one; the installer keeps it alive.
    static void install(TarrowHaptics* performer);
    static TarrowHaptics* installed();

    // One level-change pulse on the installed performer when `enabled`; nothing otherwise,
    // and nothing when no performer is installed.
    static void confirm(bool enabled);
};
