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

    std::string buttonTitle;
    bool buttonEnabled = true;
    // Under the button row: the last manual check's message, else the last error, else none.
    std::optional<Status> status;

    static AboutUpdatesPresentation make(bool isChecking, const std::optional<std::string>& lastManualCheckMessage,
                                         const std::optional<std::string>& lastCheckError);

    bool operator==(const AboutUpdatesPresentation&) const = default;
};
