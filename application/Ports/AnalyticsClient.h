#pragma once

#include "Ports/AnalyticsClientConfiguration.h"
#include "Ports/AnalyticsPropertyValue.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

// The product-analytics client: it queues recorded events with their distinct id and
// sends them when asked; opting out forgets the queue and the id. Storage and network
// failures are its own business and never reach the caller. Main thread only.
class AnalyticsClient {
public:
    using Properties = std::map<std::string, AnalyticsPropertyValue>;

    virtual ~AnalyticsClient() = default;

    // Whether the service may locate the sender from the address the events come from.
    virtual void setUsesIPAddressForGeolocation(bool uses) = 0;
    virtual void optOut() = 0;
    // Opting in starts over with a new distinct id.
    virtual void optIn() = 0;
    virtual bool hasOptedOut() const = 0;
    // Added to (and replacing the same names of) the super properties.
    virtual void registerSuperProperties(const std::map<std::string, std::string>& properties) = 0;
    virtual void track(const std::string& eventName, const Properties& properties) = 0;
    // Starts sending the queued events; returns at once.
    virtual void flush() = 0;
};

using AnalyticsClientFactory = std::function<std::unique_ptr<AnalyticsClient>(AnalyticsClientConfiguration)>;
