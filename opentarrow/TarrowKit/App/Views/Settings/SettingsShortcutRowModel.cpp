/*
 * Builds the row's texts without keeping any state. The failure map's "toggle" key divides the
 * work: subtitle() looks up only that entry, while staticFailures() returns the others, so no
 * entry is reported by both.
 */
#include "TarrowKit/App/Views/Settings/SettingsShortcutRowModel.h"

#include <algorithm>

namespace SettingsShortcutRowModel {

std::string title(const std::string& hostName)
{
    return "Show " + hostName;
}

Subtitle subtitle(const std::optional<std::string>& feedbackMessage,
                  const std::map<std::string, HotkeyRegistrationFailure>& failures, bool isRecording)
{
    // A message that is set wins over a standing registration failure, even during recording; the
    // prompts appear only when there is neither.
    if (feedbackMessage) {
        return {*feedbackMessage, true};
    }
    if (const auto found = failures.find("toggle"); found != failures.end()) {
        return {found->second.message(), true};
    }
    return {isRecording ? recordingPrompt : idlePrompt, false};
}

std::string accessibilityLabel(const std::string& hostName, const std::vector<std::string>& displaySymbols)
{
    // Without symbols the label ends at "currently".
    std::string label = title(hostName) + " shortcut, currently";
    for (const std::string& symbol : displaySymbols) {
        label += " " + symbol;
    }
    return label;
}

std::vector<HotkeyRegistrationFailure> staticFailures(const std::map<std::string, HotkeyRegistrationFailure>& failures)
{
    std::vector<HotkeyRegistrationFailure> listed;
    for (const auto& [name, failure] : failures) {
        if (name != "toggle") {
            listed.push_back(failure);
        }
    }
    // The map is ordered by key, not by shortcut name, hence the sort. Failures with equal names
    // keep their key order.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto& left, const auto& right) { return left.shortcutName < right.shortcutName; });
    return listed;
}

std::string failureAccessibilityLabel(const HotkeyRegistrationFailure& failure)
{
    return failure.shortcutName + " shortcut unavailable: " + failure.message();
}

} // namespace SettingsShortcutRowModel
