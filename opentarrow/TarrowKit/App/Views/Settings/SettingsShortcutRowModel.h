#pragma once

#include "TarrowKit/App/HotkeyRegistrationFailure.h"
#include "TarrowKit/TarrowAppearance.h"

#include <QColor>

#include <map>
#include <optional>
#include <string>
#include <vector>

// What the shortcut settings rows say: the titles, the subtitle under the shortcut, the spoken
// label, and which failures the failure row lists.
namespace SettingsShortcutRowModel {

constexpr const char* accessibilityHint = "Activates to record a new shortcut";
constexpr const char* listeningLabel = "Listening…";
constexpr const char* recordingPrompt = "Press a shortcut — Esc to cancel";
constexpr const char* idlePrompt = "Global shortcut — click to change";

struct Subtitle {
    std::string text;
    // Drawn in the system orange, else in the tertiary label colour.
    bool isWarning = false;

    bool operator==(const Subtitle&) const = default;
};

std::string title(const std::string& hostName);
// The recorder's message, else the global shortcut's registration failure, else the prompt.
Subtitle subtitle(const std::optional<std::string>& feedbackMessage,
                  const std::map<std::string, HotkeyRegistrationFailure>& failures, bool isRecording);
// "Show Tarrow shortcut, currently Ctrl Alt Space".
std::string accessibilityLabel(const std::string& hostName, const std::vector<std::string>& displaySymbols);
// Every failure but the global shortcut's, by name.
std::vector<HotkeyRegistrationFailure> staticFailures(const std::map<std::string, HotkeyRegistrationFailure>& failures);
std::string failureAccessibilityLabel(const HotkeyRegistrationFailure& failure);

} // namespace SettingsShortcutRowModel
