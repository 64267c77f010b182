#pragma once

#include "Ports/AppUpdate.h"
#include "Ports/SoftwareUpdaterDelegate.h"
#include "Ports/UpdateConfigurationIssue.h"
#include "Support/Date.h"
#include "Support/Published.h"

#include <memory>
#include <optional>
#include <string>

class SoftwareUpdater;
struct UpdateConfiguration;

// Runs update checks through the updater and publishes what they found. Background
// probes run at most once every six hours unless forced; a check the person asked for
// shows the updater's window. A build without a valid feed and key never starts the
// updater; one that names no feed leaves updates to the system's packages and reports
// nothing, one whose feed or key is invalid fails every check the person asks for.
// Main thread only.
class SoftwareUpdateService final : public SoftwareUpdaterDelegate {
public:
    static constexpr double probeInterval = 21'600; // seconds

    SoftwareUpdateService(const UpdateConfiguration& configuration, std::unique_ptr<SoftwareUpdater> updater);
    ~SoftwareUpdateService() override;
    SoftwareUpdateService(const SoftwareUpdateService&) = delete;
    SoftwareUpdateService& operator=(const SoftwareUpdateService&) = delete;

    Published<std::optional<AppUpdate>> discoveredUpdate;
    Published<bool> isChecking{false};
    Published<std::optional<std::string>> lastError;
    Published<std::optional<std::string>> lastManualMessage;

    std::optional<UpdateConfigurationIssue> configurationIssue() const { return configurationIssue_; }
    // False for a build that names no feed.
    bool hasFeed() const { return configurationIssue_ != UpdateConfigurationIssue::noFeed; }
    std::optional<Date> lastProbeStartedAt() const { return lastProbeStartedAt_; }

    // A check without windows, skipped while one runs and, unless forced, when the last
    // probe started less than six hours before `now`. A last start after `now` (the
    // clock was set back) does not hold the probe back.
    void probeIfStale(Date now, bool force);
    void checkInteractively();

    void didFindValidUpdate(const AppcastItem& item) override;
    void didNotFindUpdate() override;
    void didFinishUpdateCycle(const std::optional<std::string>& error) override;

private:
    std::optional<UpdateConfigurationIssue> configurationIssue_;
    std::unique_ptr<SoftwareUpdater> updater_;
    std::optional<Date> lastProbeStartedAt_;
    bool manualCheckInFlight_ = false;
};
