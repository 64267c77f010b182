#pragma once

#include <optional>
#include <string>

// What the About page's Updates section shows for the update controller's state.
struct AboutUpdatesPresentation {
    struct Status {
        std::string symbol;
        std::string text;
        // The error's destructive colour; else the secondary level.
        bool isError = false;
        bool operator==(const Status&) const = default;
    };

    // Under "Check for updates": what a check does, or that this build leaves updates to the
    // system's package updates.
    std::string detail;
    std::string buttonTitle;
    bool buttonEnabled = true;
    // Under the button row: the last manual check's message, else the last error, else none.
    std::optional<Status> status;

    static constexpr auto checkingDetail = "Find, download and verify the latest version of Orvane.";
    static constexpr auto packagedDetail =
        "This build doesn’t check for updates: they come with your system’s package updates.";

    // `hasFeed`: whether the build names an update feed; without one the button stays disabled.
    static AboutUpdatesPresentation make(bool hasFeed, bool isChecking,
                                         const std::optional<std::string>& lastManualCheckMessage,
                                         const std::optional<std::string>& lastCheckError);

    bool operator==(const AboutUpdatesPresentation&) const = default;
};
