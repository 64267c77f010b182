/*
 * Answers for the keyboard of a Wayland session by taking the X keyboard's evidence and
 * overwriting three of its fields from the session's input activity; the other calls pass straight
 * through.
 */
#include "linux/wayland/WaylandKeyboardState.h"

#include "linux/InputActivity.h"

WaylandKeyboardState::WaylandKeyboardState(KeyboardState& xKeyboard, const InputActivity& activity)
    : xKeyboard_(xKeyboard), activity_(activity)
{
}

DoubleCopyInputEvidence WaylandKeyboardState::capture()
{
    auto evidence = xKeyboard_.capture();
    evidence.quartzCommandActive = activity_.inputIsRecent();
    // The X server's idle time counts only the input X clients see.
    if (const auto seconds = activity_.secondsSinceLastInput()) {
        // Only overwritten when the activity knows a last input: otherwise both keep the X
        // keyboard's values.
        evidence.secondsSinceLastKeyDown = *seconds;
        evidence.secondsSinceLastFlagsChanged = *seconds;
    }
    return evidence;
}

bool WaylandKeyboardState::modifierDownAtCopy(const PublicationInputTimes& times) const
{
    return xKeyboard_.modifierDownAtCopy(times);
}

void WaylandKeyboardState::setFollowsKeyEvents(bool enabled)
{
    xKeyboard_.setFollowsKeyEvents(enabled);
}
