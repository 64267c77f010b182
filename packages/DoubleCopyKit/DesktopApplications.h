#pragma once

#include <optional>
#include <string>

// The desktop's applications, as far as naming the source of a copy needs them. An
// application is identified by its desktop entry id ("org.kde.kate", without
// ".desktop"), which stands where other platforms use a bundle identifier. Main thread
// only.
class DesktopApplications {
public:
    struct Application {
        std::optional<std::string> identifier;
        std::optional<std::string> localizedName;
        bool operator==(const Application&) const = default;
    };

    virtual ~DesktopApplications() = default;

    // The application of the active window; nullopt when no window is active.
    virtual std::optional<Application> frontmost() = 0;
    // The localized name of an application, by its identifier; nullopt when unknown.
    virtual std::optional<std::string> name(const std::string& identifier) = 0;
};
