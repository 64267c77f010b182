#pragma once

#include <string>
#include <variant>

// Whether a plug-in can save now. Only `Configured` lets it run.
struct OrvanePluginState {
    // Ready; `detail` names the destination for the settings views.
    struct Configured {
        std::string detail;
        bool operator==(const Configured&) const = default;
    };
    // Set up, but it cannot save now; `message` tells the person what to do.
    struct Unavailable {
        std::string message;
        bool operator==(const Unavailable&) const = default;
    };
    struct NeedsSetup {
        bool operator==(const NeedsSetup&) const = default;
    };

    std::variant<Configured, Unavailable, NeedsSetup> value;

    bool isConfigured() const { return std::holds_alternative<Configured>(value); }
    bool operator==(const OrvanePluginState&) const = default;
};
