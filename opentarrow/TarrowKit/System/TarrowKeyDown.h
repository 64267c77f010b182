#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QKeyEvent;

// One key press as the shortcut model reads it: the physical key's code (TarrowKeyCodes), the
// held modifiers under the shortcut model's names (command is Ctrl, option Alt, control Super),
// and the text the key types at the current layout group and Shift level, ignoring Ctrl, Alt
// and Super.
struct TarrowKeyDown {
    std::uint16_t keyCode = 0;
    bool command = false;
    bool option = false;
    bool control = false;
    bool shift = false;
    std::string characters;

    // From a Qt key event, through the process's keyboard mapping (TarrowKeyboardMapping): the
    // key code from the physical key in whichever layout group is active, the characters from
    // the event's keysym. None for a key the shortcut model has no code for.
    static std::optional<TarrowKeyDown> fromKeyEvent(const QKeyEvent& event);

    bool operator==(const TarrowKeyDown&) const = default;
};
