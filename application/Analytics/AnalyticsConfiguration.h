#pragma once

#include <map>
#include <string>

// What every usage event carries besides its own properties: "platform" "linux",
// "environment" "release", "app_version" (the project version) and "build_number" (the
// build's ORVANE_BUILD_VERSION, the project version unless the build sets it).
class AnalyticsConfiguration {
public:
    AnalyticsConfiguration() = delete;

    static std::map<std::string, std::string> superProperties();
};
