#pragma once

#include "Ports/AppUpdate.h"
#include "Services/Updates/AppUpdatePresentationState.h"

#include <optional>
#include <string>

class AppUpdateController;

// What the panel's two update prompts show for one state of the update controller: the shelf
// under the chrome and the reminder button in the top bar, at most one of them at a time.
struct AppUpdatePrompt {
    // The version the shelf's row names. Kept whatever the state while an update is known, so a
    // shelf that is being dismissed still shows its row.
    std::optional<std::string> shelfVersion;
    // Whether the shelf asks to hang below the chrome.
    bool isShelfPresented = false;
    // The version the top-bar button offers; absent while the button takes no room.
    std::optional<std::string> reminderVersion;

    static AppUpdatePrompt of(const std::optional<AppUpdate>& update, AppUpdatePresentationState state);
    static AppUpdatePrompt of(const AppUpdateController& updates);

    static std::string shelfTitle(const std::string& version) { return "Orvane " + version; }
    static std::string reminderHelp(const std::string& version) { return "Update Orvane to " + version; }
    static std::string reminderAccessibleName(const std::string& version)
    {
        return "Update Orvane to version " + version;
    }

    // The shelf's dismiss button: remembers the known update (version and build) and turns the
    // shelf into the top-bar button. With no update known it does nothing and stores nothing.
    static void remindLater(AppUpdateController& updates);

    bool operator==(const AppUpdatePrompt&) const = default;
};
