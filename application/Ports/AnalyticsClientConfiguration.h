#pragma once

#include <map>
#include <string>

// What an analytics client is created with. The client keeps no sending schedule of
// its own: it sends only when asked to flush.
struct AnalyticsClientConfiguration {
    bool optedOutByDefault = false;
    // Added to every event recorded.
    std::map<std::string, std::string> superProperties;

    bool operator==(const AnalyticsClientConfiguration&) const = default;
};
