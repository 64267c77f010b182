#pragma once

#include "DoubleCopyKit/DoubleCopyInputEvidence.h"
#include "DoubleCopyKit/PublicationInputTimes.h"

// Samples the keyboard state that tells a copy made with the shortcut from one made by
// a program. Main thread only; reads only the current state, never every keystroke.
class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    virtual DoubleCopyInputEvidence capture() = 0;

    // Whether the copy shortcut's modifier was down for a publication made at `times`:
    // down when the owner took the clipboard, or let go shortly before the change was
    // announced (a quick press of the shortcut ends before the application copies).
    // Adapters that keep no times of the modifier's changes say no.
    virtual bool modifierDownAtCopy(const PublicationInputTimes& times) const
    {
        (void)times;
        return false;
    }

    // Whether `quartzCommandActive` stands for the session's recent input activity rather
    // than a key seen down (a Wayland window has the focus): it then cannot tell the
    // person's copy from a program's write made while the person works.
    virtual bool commandSignalIsActivity() const { return false; }

    // While enabled, the adapter may follow key events to time the last key press and
    // the last modifier change precisely; only diagnostics enable it.
    virtual void setFollowsKeyEvents(bool enabled) { (void)enabled; }
};
