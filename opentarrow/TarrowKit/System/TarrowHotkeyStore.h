#pragma once

#include "TarrowKit/System/TarrowHotkey.h"

// Reads the stored shortcut document, "opentarrow.hotkey.v1".
namespace TarrowHotkeyStore {

inline constexpr const char* key = "opentarrow.hotkey.v1";

// The stored shortcut, or `fallback` when nothing readable is stored.
TarrowHotkey load(const TarrowHotkey& fallback);

} // namespace TarrowHotkeyStore
