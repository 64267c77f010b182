#pragma once

#include "TarrowKit/System/TarrowHotkey.h"

#include <optional>
#include <string>

// Which shortcuts the person may not choose, and why.
namespace TarrowHotkeyValidation {

// The sentence saying why the shortcut may not be used, or none when it may.
std::optional<std::string> rejectionMessage(const TarrowHotkey& hotkey);

} // namespace TarrowHotkeyValidation
