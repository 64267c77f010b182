/*
 * Drives the updater and turns its answers into published state. Quiet probes and interactive
 * checks both set isChecking, note in manualCheckInFlight_ which kind is running and call the
 * updater, which reports back through the delegate methods. didFinishUpdateCycle ends the cycle;
 * until it arrives, further probes are held back.
 */
#include "Services/Updates/SoftwareUpdateService.h"

#include "Ports/SoftwareUpdater.h"
#include "Ports/UpdateConfiguration.h"
#include "Ports/UpdateConfigurationValidator.h"
#include "Services/Updates/UpdateCycleErrorPolicy.h"

#include <QtGlobal>

SoftwareUpdateService::SoftwareUpdateService(const UpdateConfiguration& configuration,
                                             std::unique_ptr<SoftwareUpdater> updater)
    : configurationIssue_(UpdateConfigurationValidator::issue(configuration)), updater_(std::move(updater))
{
    // Set before start, so that the updater has its delegate from the beginning.
    updater_->setDelegate(this);
    if (!configurationIssue_) {
        updater_->start();
    }
}

SoftwareUpdateService::~SoftwareUpdateService() = default;

void SoftwareUpdateService::probeIfStale(Date now, bool force)
{
    if (configurationIssue_ || isChecking()) {
        return;
    }
    // With a last start at 1,000 seconds, a probe at 22,599 is skipped and one at 22,600 runs.
    if (!force && lastProbeStartedAt_ && *lastProbeStartedAt_ <= now
        && now.secondsSince1970 - lastProbeStartedAt_->secondsSince1970 < probeInterval) {
        return;
    }
    // The start is recorded, not the result, so a failed probe also delays the next unforced one.
    lastProbeStartedAt_ = now;
    manualCheckInFlight_ = false;
    lastError = std::nullopt;
    isChecking = true;
    updater_->checkForUpdateInformation();
}

void SoftwareUpdateService::checkInteractively()
{
    if (!hasFeed()) {
        return;
    }
    lastManualMessage = std::nullopt;
    lastError = std::nullopt;
    if (configurationIssue_) {
        lastError = std::string(SoftwareUpdater::failureMessage);
        return;
    }
    manualCheckInFlight_ = true;
    isChecking = true;
    updater_->checkForUpdates();
}

void SoftwareUpdateService::didFindValidUpdate(const AppcastItem& item)
{
    const auto update = AppUpdate::fromAppcastItem(item);
    discoveredUpdate = update;
    if (manualCheckInFlight_) {
        lastManualMessage = "Orvane " + update.version + " is available.";
    }
}

void SoftwareUpdateService::didNotFindUpdate()
{
    discoveredUpdate = std::nullopt;
    if (manualCheckInFlight_) {
        lastManualMessage = std::string("You’re using the latest version of Orvane.");
    }
}

void SoftwareUpdateService::didFinishUpdateCycle(const std::optional<std::string>& error)
{
    isChecking = false;
    if (UpdateCycleErrorPolicy::shouldPresentFailure(error)) {
        qWarning("Update check failed: %s", error->c_str());
        lastError = std::string(SoftwareUpdater::failureMessage);
        // Clears a message set earlier in the cycle, so that it does not stand beside the error.
        if (manualCheckInFlight_) {
            lastManualMessage = std::nullopt;
        }
    }
    // Reset last, because the code above still needs to know who asked.
    manualCheckInFlight_ = false;
}
