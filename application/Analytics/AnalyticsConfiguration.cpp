/*
 * Supplies the fixed properties of usage events, with "unknown" standing in for an empty version
 * or build string.
 */
#include "Analytics/AnalyticsConfiguration.h"

#include "Services/OrvaneVersion.h"

std::map<std::string, std::string> AnalyticsConfiguration::superProperties()
{
    const auto orUnknown = [](std::string value) { return value.empty() ? std::string("unknown") : value; };
    return {
        {"platform", "linux"},
        {"environment", "release"},
        {"app_version", orUnknown(ORVANE_VERSION)},
        {"build_number", orUnknown(ORVANE_BUILD_VERSION)},
    };
}
