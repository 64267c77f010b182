#pragma once

#include "Ports/AppUpdate.h"
#include "Services/Updates/AppUpdateDismissalStore.h"
#include "Services/Updates/AppUpdatePresentationState.h"
#include "Support/Published.h"
#include "Support/Subscription.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class SoftwareUpdateService;

// The update state the views bind to, and how a known update shows in the panel: the
// shelf, or the reminder button once the person dismissed that very update. Main
// thread only.
class AppUpdateController {
public:
    AppUpdateController(std::unique_ptr<SoftwareUpdateService> service, AppUpdateDismissalStore dismissalStore);
    ~AppUpdateController();
    AppUpdateController(const AppUpdateController&) = delete;
    AppUpdateController& operator=(const AppUpdateController&) = delete;

    Published<std::optional<AppUpdate>> availableUpdate;
    // Also written by the shelf's dismiss button.
    Published<AppUpdatePresentationState> presentationState{AppUpdatePresentationState::hidden};
    Published<bool> isChecking{false};
    Published<std::optional<std::string>> lastCheckError;
    Published<std::optional<std::string>> lastManualCheckMessage;

    SoftwareUpdateService& service() { return *service_; }
    AppUpdateDismissalStore& dismissalStore() { return dismissalStore_; }

    void setAvailableUpdate(const std::optional<AppUpdate>& update);

private:
    std::unique_ptr<SoftwareUpdateService> service_;
    AppUpdateDismissalStore dismissalStore_;
    std::vector<Subscription> subscriptions_;
};
