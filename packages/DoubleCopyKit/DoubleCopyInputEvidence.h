#pragma once

#include <nlohmann/json_fwd.hpp>

// The keyboard state sampled when a clipboard publication is inspected. The copy
// shortcut is Control+C (Control+Shift+C in terminals); the field names keep the
// stored form shared with other platforms:
// - `appKitCommandActive`: Control in the core pointer's modifier state;
// - `quartzCommandActive`: Control in the effective modifiers of the keyboard paired
//   with the master pointer (XInput2); in a Wayland session, where X clients see the keys
//   only while an X window has the focus, whether the session reported input (keys or
//   pointer) within a second before the copy, in activity that began recently;
// - `cKeyPressed`, `leftCommandPressed`, `rightCommandPressed`: the keys C, Control_L
//   and Control_R down in the server's key map;
// - the two durations: seconds since the last input of the session (in a Wayland
//   session, the last input its idle notifications reported).
struct DoubleCopyInputEvidence {
    bool appKitCommandActive = false;
    bool quartzCommandActive = false;
    bool cKeyPressed = false;
    bool leftCommandPressed = false;
    bool rightCommandPressed = false;
    double secondsSinceLastKeyDown = 0;
    double secondsSinceLastFlagsChanged = 0;

    // Whether the copy shortcut's modifier was down, by any of the four signals.
    bool indicatesCopyShortcut() const
    {
        return appKitCommandActive || quartzCommandActive || leftCommandPressed || rightCommandPressed;
    }

    // All seven fields, all required when read; fromJson throws JsonDecodingError.
    nlohmann::json toJson() const;
    static DoubleCopyInputEvidence fromJson(const nlohmann::json& object);

    bool operator==(const DoubleCopyInputEvidence&) const = default;
};
