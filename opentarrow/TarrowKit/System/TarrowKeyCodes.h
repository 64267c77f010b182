#pragma once

#include <cstdint>
#include <optional>

// The shortcut key codes stored documents and the shortcut model speak (the virtual key codes
// of the named-key table: 49 is Space, 40 is K, 96 is F5), and the X keysyms of the same keys.
// Covered: letters, digits, the eleven punctuation keys, the named keys, Escape and the keypad.
// A key's code names the physical key: lower- and upper-case keysyms of a letter give one code,
// and ISO_Left_Tab is Tab.
namespace TarrowKeyCodes {

std::optional<std::uint16_t> fromKeysym(std::uint32_t keysym);
// The unshifted keysym of the key; none for a code outside the covered keys.
std::optional<std::uint32_t> toKeysym(std::uint16_t keyCode);

} // namespace TarrowKeyCodes
