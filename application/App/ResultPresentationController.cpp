/*
 * Connects the model, the shell and the application's activation to what the panel shows. Binding
 * sets up the subscriptions; a flag set from outside marks that the next finished trigger should
 * open the panel, and finishing, returning to idle or hiding the panel during the work clears it.
 * Notices go to the shell's status as they are raised, whereas the cut-short sentence is worked
 * out again from the model after changes of selection, history or generation. Callbacks reach the
 * shell either behind a lifetime check or through its box, which yields null when there is no
 * shell.
 */
#include "App/ResultPresentationController.h"

#include "App/AttachedShell.h"
#include "Domain/OrvaneOutputTitle.h"
#include "Plugins/Core/PluginRegistry.h"
#include "Services/AppPreferencesStore.h"
#include "Ports/ApplicationActivation.h"
#include "Services/OrvaneAppModel.h"
#include "Services/Updates/AppUpdateController.h"
#include "Services/Updates/SoftwareUpdateService.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/AppState.h"

#include <cmath>

ResultPresentationController::ResultPresentationController(Parts parts) : parts_(std::move(parts)) {}

void ResultPresentationController::probeForUpdates(bool force)
{
    parts_.updates.service().probeIfStale(parts_.now(), force);
}

void ResultPresentationController::bind(AppCoordinator& coordinator)
{
    OrvaneAppModel& model = parts_.model;
    // Coming back to the application probes without force, so the service's staleness rule decides
    // whether anything is done.
    subscriptions_.push_back(parts_.activation.observeBecameActive([this, watcher = parts_.lifetime.watcher()] {
        if (watcher.isAlive()) {
            probeForUpdates(false);
        }
    }));
    subscriptions_.push_back(model.triggerPhase.sinkRemovingDuplicates(
        [this, watcher = parts_.lifetime.watcher()](const OrvaneTriggerPhase& phase) {
            // Without the flag, a finished phase leaves the panel as it is.
            if (!watcher.isAlive() || !shouldPresentTriggeredResult_) {
                return;
            }
            if (std::holds_alternative<OrvaneTriggerPhase::Result>(phase.value)
                || std::holds_alternative<OrvaneTriggerPhase::Failure>(phase.value)) {
                // Cleared before the panel opens, so one request opens it at most once; the next
                // needs the flag set again.
                shouldPresentTriggeredResult_ = false;
                showUnattendedHome();
                // A screen reader hears that the result came, by its tab's name, where the
                // focus stays.
                if (const auto* result = std::get_if<OrvaneTriggerPhase::Result>(&phase.value)) {
                    // A failure opens the panel as well but isn't announced here, as it carries no
                    // result to name.
                    if (AppCoordinator* shell = parts_.shell.coordinator()) {
                        shell->announce(OrvaneOutputTitle::actionTitle(result->key.action));
                    }
                }
            } else if (std::holds_alternative<OrvaneTriggerPhase::Idle>(phase.value)) {
                // The trigger ended without a result, so the request must not carry over to a
                // later one.
                shouldPresentTriggeredResult_ = false;
            }
        }));
    subscriptions_.push_back(coordinator.tarrowStateChanges().sinkRemovingDuplicates(
        [this, watcher = parts_.lifetime.watcher(), surface = &coordinator.surface()](TarrowState state) {
            if (!watcher.isAlive()) {
                return;
            }
            if (state == TarrowState::expanded) {
                probeForUpdates(false);
                // Opening the panel can bring a cut-short answer back into view, so its notice is
                // checked again.
                cutShortRefresh_.schedule();
                return;
            }
            // Collapsing the open panel for the next result passes through hidden: only a hide
            // that the panel stays in keeps the result from opening it.
            if (state != TarrowState::hidden || surface->isPassingThroughHidden()) {
                return;
            }
            // A hide cancels the request only while the result is still being made. In any other
            // phase, such as idle before the work has started, the flag survives the hide.
            const auto& phase = parts_.model.triggerPhase().value;
            if (std::holds_alternative<OrvaneTriggerPhase::Preparing>(phase)
                || std::holds_alternative<OrvaneTriggerPhase::Processing>(phase)) {
                shouldPresentTriggeredResult_ = false;
            }
        }));
    // This callback uses nothing of the controller, so it holds the shell's box instead of a
    // pointer to this object and needs no watcher.
    subscriptions_.push_back(
        model.historyPersistenceNotice.observe([box = parts_.shell.box()](const std::optional<std::string>& notice) {
            AppCoordinator* shell = box->coordinator();
            if (shell && notice) {
                shell->appState().setErrorMessage(*notice);
            }
        }));
    // These callbacks hold this object without a watcher. That works because the subscriptions are
    // the last member declared, so they are destroyed before the refresh they schedule.
    const auto refreshing = [this](const auto&) { cutShortRefresh_.schedule(); };
    subscriptions_.push_back(model.route.observe(refreshing));
    subscriptions_.push_back(model.selectedItemID.observe(refreshing));
    subscriptions_.push_back(model.selectedAction.observe(refreshing));
    subscriptions_.push_back(model.history.observe(refreshing));
    subscriptions_.push_back(model.generationStates.observe(refreshing));
    subscriptions_.push_back(
        model.cutShortAnswerNotice.observe([box = parts_.shell.box()](const std::optional<std::string>& notice) {
            AppCoordinator* shell = box->coordinator();
            if (shell && notice) {
                // A new notice is shown at once, replacing whatever status is up; the scheduled
                // refresh is more careful and leaves other statuses alone.
                shell->appState().showStatus(*notice, TarrowStatusSeverity::warning);
            }
        }));
    subscriptions_.push_back(parts_.plugins.automaticSaveFailureMessage.sink(
        [box = parts_.shell.box()](const std::optional<std::string>& message) {
            AppCoordinator* shell = box->coordinator();
            if (shell && message) {
                shell->appState().setErrorMessage("Automatic save failed:\n" + *message);
            }
        }));
}

void ResultPresentationController::showUnattendedHome()
{
    AppCoordinator* shell = parts_.shell.coordinator();
    if (shell == nullptr) {
        return;
    }
    // The home switch clears the status; a notice raised while the result was made (skipped
    // files, a history problem) would otherwise vanish unseen as the panel opens.
    const std::optional<TarrowStatus> status = shell->appState().status();
    if (parts_.preferences.automaticallyClosesUnattendedResults()) {
        // Rounds to the nearest whole second: 7.6 becomes 8 and 7.4 becomes 7.
        const double seconds = std::round(parts_.preferences.unattendedResultTimeout());
        shell->showHome(TarrowExpansionBehavior::unattended(secondsDuration(seconds)));
    } else {
        shell->showHome(TarrowExpansionBehavior::userInitiated());
    }
    // Nothing is written back when there was no status, so the state that the switch left stands.
    if (status) {
        shell->appState().status = status;
    }
}

void ResultPresentationController::refreshCutShortNotice()
{
    AppCoordinator* shell = parts_.shell.coordinator();
    if (shell == nullptr) {
        return;
    }
    AppState& state = shell->appState();
    const std::optional<TarrowStatus> status = state.status();
    // Recognises this class's own notice by severity and wording, as no separate record is kept of
    // who raised the status.
    const bool showsCutShort = status && status->severity == TarrowStatusSeverity::warning
                               && OrvaneAppModel::isCutShortSentence(status->message);
    const std::optional<std::string> sentence = parts_.model.shownCutShortNotice();
    // With no status the sentence is shown, and an older cut-short sentence is replaced by a
    // different one. The same sentence is not raised twice, and any other status wins.
    if (sentence && (!status || (showsCutShort && status->message != *sentence))) {
        state.showStatus(*sentence, TarrowStatusSeverity::warning);
    } else if (!sentence && showsCutShort) {
        // The shown result is no longer a cut-short one, so its leftover notice goes; a status
        // from elsewhere never gets here.
        state.resetTransientStatus();
    }
}

void ResultPresentationController::setStatusMessage(std::optional<std::string> message)
{
    // Without a shell the message is dropped, not kept for later.
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        shell->appState().setErrorMessage(std::move(message));
    }
}
