#pragma once

#include "Support/Date.h"
#include "Support/LifetimeGuard.h"
#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class AppCoordinator;
class AppPreferencesStore;
class AppUpdateController;
class ApplicationActivation;
class AttachedShell;
class OrvaneAppModel;
class PluginRegistry;

// How results and notices reach the panel: a triggered result opens the panel when it finishes
// unless the person hid the panel meanwhile; the model's notices and failed automatic saves go to
// the shell's status, and a stored answer cut short says so whenever it is shown again; update
// probes run, unforced, when the application becomes active and when the panel expands. Main
// thread only; what it hands out holds the runtime weakly.
class ResultPresentationController {
public:
    struct Parts {
        AttachedShell& shell;
        OrvaneAppModel& model;
        AppPreferencesStore& preferences;
        AppUpdateController& updates;
        PluginRegistry& plugins;
        ApplicationActivation& activation;
        // The wall clock of update probes.
        std::function<Date()> now;
        // The runtime's: callbacks do nothing once it is gone.
        const LifetimeGuard& lifetime;
    };

    explicit ResultPresentationController(Parts parts);
    ResultPresentationController(const ResultPresentationController&) = delete;
    ResultPresentationController& operator=(const ResultPresentationController&) = delete;

    // Subscribes to the shell's and the model's changes; once, at attachment.
    void bind(AppCoordinator& coordinator);

    // A triggered result is to open the panel when it finishes.
    bool shouldPresentTriggeredResult() const { return shouldPresentTriggeredResult_; }
    void setShouldPresentTriggeredResult(bool present) { shouldPresentTriggeredResult_ = present; }

    // Opens the panel's home on the current result: unattended for the auto-close time (whole
    // seconds) when results close themselves, else as if the person opened it. The status
    // present when called survives the home switch.
    void showUnattendedHome();
    void setStatusMessage(std::optional<std::string> message);
    void probeForUpdates(bool force);

private:
    // Shows the sentence of a shown answer cut short, unless another status is up; takes it
    // away once another result or tab is shown.
    void refreshCutShortNotice();

    Parts parts_;
    bool shouldPresentTriggeredResult_ = false;
    // Once a turn, after the model's values are stored: one change of selection assigns several.
    QObject turnOwner_;
    RenderOncePerTurn cutShortRefresh_{&turnOwner_, [this] { refreshCutShortNotice(); }};
    std::vector<Subscription> subscriptions_;
};
