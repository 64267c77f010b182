#pragma once

#include "Analytics/AnalyticsPropertyValue.h"

#include <map>
#include <string>

// One usage event: its name and properties. It never carries copied or generated text,
// file names or credentials.
struct AnalyticsEvent {
    using Properties = std::map<std::string, AnalyticsPropertyValue>;

    std::string name;
    Properties properties;

    bool operator==(const AnalyticsEvent&) const = default;
};
