#pragma once

#include "Services/LaunchAtLogin/LaunchAtLoginController.h"

#include <optional>
#include <string>

// What the General page shows of the login item and the keep-open preference.
struct GeneralSettingsPresentation {
    std::string launchAtLoginDetail;
    bool launchAtLoginOn = false;
    bool launchAtLoginSwitchEnabled = true;
    // The "Approval required" row with its "Open Login Items" button.
    bool showsApprovalRow = false;
    // Shown as a warning row under the Startup section.
    std::optional<std::string> launchAtLoginError;
    std::string keepOpenSymbol;
    // The padlock in the accent colour while keep-open is on, else in the secondary colour.
    bool keepOpenSymbolAccented = false;

    static GeneralSettingsPresentation make(LaunchAtLoginController::State state,
                                            std::optional<std::string> launchAtLoginError, bool keepOpen);

    bool operator==(const GeneralSettingsPresentation&) const = default;
};
