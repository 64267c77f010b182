#pragma once

#include "TarrowKit/App/HotkeyRegistrationFailure.h"

#include <optional>
#include <string>
#include <vector>

// What a shortcut recorder shows: whether it records, the global shortcut's key symbols, the
// recorder's last refusal and the global shortcut's registration failure.
struct TarrowShortcutRecorderState {
    bool isRecording = false;
    std::vector<std::string> displaySymbols;
    // The shortcut as one text: "Ctrl+Alt+Space".
    std::string display;
    std::optional<std::string> feedbackMessage;
    std::optional<HotkeyRegistrationFailure> registrationFailure;

    // The symbols joined by single spaces: "Ctrl Alt Space".
    std::string spokenSymbols() const;

    bool operator==(const TarrowShortcutRecorderState&) const = default;
};
