#pragma once

#include "Analytics/AnalyticsEvent.h"

// Records usage events while the person allows usage data. Main thread only.
class AnalyticsTracking {
public:
    virtual ~AnalyticsTracking() = default;
    virtual void track(const AnalyticsEvent& event) = 0;
    virtual void setEnabled(bool enabled) = 0;
};
