#pragma once

#include <optional>
#include <string>

// The version line of the About page, from the application's version string.
class AboutVersionText {
public:
    AboutVersionText() = delete;

    // "Version " and the version as stored; "Version —" when there is none or it is blank.
    static std::string make(const std::optional<std::string>& version);
    // The line for QCoreApplication::applicationVersion(); unset counts as none.
    static std::string current();
};
