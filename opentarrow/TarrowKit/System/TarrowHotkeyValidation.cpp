#include "TarrowKit/System/TarrowHotkeyValidation.h"

namespace TarrowHotkeyValidation {

std::optional<std::string> rejectionMessage(const TarrowHotkey& hotkey)
{
    constexpr std::uint32_t anyOfCtrlAltSuper =
        TarrowHotkey::commandMask | TarrowHotkey::optionMask | TarrowHotkey::controlMask;
    if ((hotkey.carbonModifiers & anyOfCtrlAltSuper) == 0) {
        return "Use Ctrl, Alt, or Super with the key.";
    }
    if (hotkey.carbonModifiers == TarrowHotkey::commandMask) {
        switch (hotkey.keyCode) {
        case 43: return "Ctrl+, is reserved for Settings. Choose another shortcut.";
        case 40: return "Ctrl+K is reserved for Stay Expanded. Choose another shortcut.";
        case 12: return "Ctrl+Q is reserved for Quit. Choose another shortcut.";
        default: break;
        }
    }
    return std::nullopt;
}

} // namespace TarrowHotkeyValidation
