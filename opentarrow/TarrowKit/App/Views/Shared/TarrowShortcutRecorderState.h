#pragma once

#include "TarrowKit/App/HotkeyRegistrationFailure.h"
#include "TarrowKit/System/GlobalHotkeyBinding.h"

#include <optional>
#include <string>
#include <vector>

// What a shortcut recorder shows: whether it records, the global shortcut's key symbols, the
// recorder's last refusal and the global shortcut's registration failure, and who binds the
// keys. While the desktop binds them, the keys shown are the desktop's words for what it
// assigned, as one symbol ("Not set" when it assigned none).
struct TarrowShortcutRecorderState {
    static constexpr const char* notSetText = "Not set";

    bool isRecording = false;
    std::vector<std::string> displaySymbols;
    // The shortcut as one text: "Ctrl+Alt+Space".
    std::string display;
    std::optional<std::string> feedbackMessage;
    std::optional<HotkeyRegistrationFailure> registrationFailure;
    GlobalHotkeyBinding::Kind binding = GlobalHotkeyBinding::Kind::grabbed;
    // With the desktop binding the keys: whether a click opens the desktop's own dialog.
    bool desktopCanConfigure = false;

    // The symbols joined by single spaces: "Ctrl Alt Space".
    std::string spokenSymbols() const;
    // What a screen reader calls the recorder: "Global shortcut, Ctrl Alt Space", or that it records.
    std::string spokenName() const;

    bool operator==(const TarrowShortcutRecorderState&) const = default;
};
