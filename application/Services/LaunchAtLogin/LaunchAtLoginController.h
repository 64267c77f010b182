#pragma once

#include "Ports/ApplicationActivation.h"
#include "Ports/LoginItemService.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "Support/Subscription.h"

#include <optional>
#include <string>

// Starts the application at login or stops doing so, and shows what the desktop
// reports: read at creation, after every change made here and each time the
// application becomes active, so a change made outside shows up when the person
// comes back. Nothing is stored by the application. Main thread only.
class LaunchAtLoginController {
public:
    enum class State { disabled, enabled, requiresApproval, unavailable };

    LaunchAtLoginController(LoginItemService& service, ApplicationActivation& activation);
    LaunchAtLoginController(const LaunchAtLoginController&) = delete;
    LaunchAtLoginController& operator=(const LaunchAtLoginController&) = delete;

    Published<State> state;
    // The system's description of the last failed change; cleared by the next change
    // and when a refresh finds another state.
    Published<std::optional<std::string>> errorMessage;

    // Failures end in `errorMessage`, never in an exception.
    void setEnabled(bool enabled);
    void refresh();
    // Shows where the desktop approves login items.
    void openLoginItemsSettings();

    static State stateFor(LoginItemStatus status);

private:
    LoginItemService& service_;
    LifetimeGuard guard_;
    Subscription activationSubscription_;
};
