/*
 * Builds what a screen reader says for the recorder; while it records, the spoken name leaves the
 * key symbols out altogether.
 */
#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorderState.h"

std::string TarrowShortcutRecorderState::spokenSymbols() const
{
    std::string spoken;
    for (const std::string& symbol : displaySymbols) {
        spoken += (spoken.empty() ? "" : " ") + symbol;
    }
    return spoken;
}

std::string TarrowShortcutRecorderState::spokenName() const
{
    return isRecording ? "Recording global shortcut" : "Global shortcut, " + spokenSymbols();
}
