/*
 * Mirrors what the update service publishes into the properties the views bind to. Each of the
 * four subscriptions copies one value; only a discovered update does more, since
 * setAvailableUpdate also derives from the dismissal store how it is shown.
 */
#include "Services/Updates/AppUpdateController.h"

#include "Services/Updates/SoftwareUpdateService.h"

AppUpdateController::AppUpdateController(std::unique_ptr<SoftwareUpdateService> service,
                                         AppUpdateDismissalStore dismissalStore)
    : service_(std::move(service)), dismissalStore_(dismissalStore)
{
    // The subscriptions end with the controller, which owns the service.
    subscriptions_.push_back(service_->discoveredUpdate.sink(
        [this](const std::optional<AppUpdate>& update) { setAvailableUpdate(update); }));
    subscriptions_.push_back(service_->isChecking.sink([this](const bool& checking) { isChecking = checking; }));
    subscriptions_.push_back(
        service_->lastError.sink([this](const std::optional<std::string>& error) { lastCheckError = error; }));
    subscriptions_.push_back(service_->lastManualMessage.sink(
        [this](const std::optional<std::string>& message) { lastManualCheckMessage = message; }));
}

// Members are destroyed in reverse order of declaration, so the subscriptions go before the
// service they listen to.
AppUpdateController::~AppUpdateController() = default;

void AppUpdateController::setAvailableUpdate(const std::optional<AppUpdate>& update)
{
    availableUpdate = update;
    if (!update) {
        presentationState = AppUpdatePresentationState::hidden;
    } else if (dismissalStore_.isDismissed(*update)) {
        // Only the exact version and build dismissed last gives the reminder; any other update
        // opens the shelf.
        presentationState = AppUpdatePresentationState::reminder;
    } else {
        presentationState = AppUpdatePresentationState::shelf;
    }
}
