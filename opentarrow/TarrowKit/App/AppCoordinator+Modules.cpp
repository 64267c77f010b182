/*
 * Switches between modules and keeps the global shortcuts registered. A switch is queued, checked
 * again when it runs, and then brings hooks, view mode and ready state in line with the new
 * module; a previous module that stays loaded gets limited time to prepare on a second queue.
 * Shortcuts are registered under names that also key the table of failures shown to the user.
 * Shortcut handlers and queued work can outlive the coordinator, so they carry a watcher and ask
 * it before touching any member.
 */
#include "TarrowKit/App/AppCoordinator.h"

#include "TarrowAnimation/TarrowTransaction.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/HotkeyRegistrationIntent.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/Modules/TarrowModule.h"
#include "TarrowKit/App/Modules/TarrowModuleRegistry.h"
#include "TarrowKit/App/SurfaceArbiter.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/TarrowConsoleLine.h"
#include "TarrowKit/App/TaskDeadlineRace.h"
#include "TarrowKit/System/HotkeyController.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <chrono>

namespace {

// These names identify a shortcut to the hotkey controller and in the failure table. failureFor()
// reads them back, so a module "notes" is registered as "module.notes" and found again by cutting
// off the prefix.
const std::string toggleName = "toggle";
const std::string cycleName = "cycle";
const std::string modulePrefix = "module.";

constexpr Clock::Duration switchAwayLimit = std::chrono::seconds(2);

// Shortcut handlers do their work on a later turn, never inside the desktop's delivery.
void onNextTurn(std::function<void()> action)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

} // namespace

// Switching modules.

void AppCoordinator::switchModule(const std::string& moduleID)
{
    // Nothing is checked here: performSwitch() judges the request by the state it finds when it
    // runs, which may differ from the state now.
    enqueueLifecycle([self = this, watcher = watcher(), moduleID] { return performSwitch(self, watcher, moduleID); });
}

void AppCoordinator::cycleModule()
{
    const auto descriptors = moduleDescriptors();
    if (descriptors.size() < 2) {
        return;
    }
    const std::string active = activeModuleID();
    const auto current =
        std::ranges::find_if(descriptors, [&](const auto& descriptor) { return descriptor.id() == active; });
    if (current == descriptors.end()) {
        return;
    }
    // Wraps around at the end: with modules a, b and c, and c active, the next one is a.
    const auto next = std::next(current) == descriptors.end() ? descriptors.begin() : std::next(current);
    switchModule(next->id());
}

// A static coroutine that takes the coordinator as a pointer, so the watcher can be asked before
// any member is used.
QCoro::Task<> AppCoordinator::performSwitch(AppCoordinator* self, LifetimeGuard::Watcher watcher, std::string moduleID)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    auto& host = *self->moduleHost_;
    const auto& registry = host.registry();
    const std::string previousID = host.activeModuleID();
    // Asking for the active module or for an ID that is not registered does nothing.
    if (previousID == moduleID || !registry->descriptor(moduleID)) {
        co_return;
    }
    self->arbiter().invalidateClaims(previousID);
    // Kept for the decision about onExpand below, which depends on the state the panel was in
    // before the switch.
    const TarrowState stateBefore = self->surface_->state();
    TarrowTransaction::with(TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeInOut, 0.22),
                            [&] { host.switchModule(moduleID); });
    // If the host did not make the switch, the hooks, view mode and ready state stay as they are
    // for the module that is still active.
    if (host.activeModuleID() != moduleID) {
        co_return;
    }
    if (self->surface_->state() == TarrowState::compact) {
        self->surface_->noteCompactActivity();
    }
    const TarrowConfiguration& configuration = host.configuration();
    self->applyModuleHooks(configuration);
    // The settings view cannot stay open over a module that offers none, so the panel goes home
    // and the status is cleared with it.
    if (!configuration.topBar.showsSettings && self->appState_->viewMode() == TarrowViewMode::settings) {
        self->appState_->viewMode = TarrowViewMode::home;
        self->appState_->status = std::nullopt;
    }
    // Read after the switch, because the switch may have unloaded the previous module. An unloaded
    // one loses its on-ready entry, so a later load does not find it listed; one still loaded is
    // told below that it was left.
    const bool previousStaysResident = registry->isLoaded(previousID);
    if (!previousStaysResident) {
        self->modulesGivenOnReady_.erase(previousID);
    }
    self->fireModuleReadyIfNeeded();
    if (stateBefore == TarrowState::expanded) {
        // The panel stays expanded, so the surface reports no expansion of its own.
        if (const auto onExpand = host.configuration().onExpand) {
            // Called through a local copy, which stays valid even if the hook brings in another
            // configuration.
            onExpand();
        }
    }
    if (previousStaysResident) {
        // Queued, not awaited, so that the switch does not wait for up to two seconds on the
        // module being left.
        self->switchTailQueue_.enqueue(
            [self, watcher, previousID] { return prepareForSwitchAway(self, watcher, previousID); });
    }
}

// The watcher and the ID are taken by value, so they live in the coroutine's frame for as long as
// it is suspended.
QCoro::Task<> AppCoordinator::prepareForSwitchAway(AppCoordinator* self, LifetimeGuard::Watcher watcher,
                                                   std::string moduleID)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    const auto& registry = self->moduleHost_->registry();
    // Asked again because the module may have been unloaded between queueing and now.
    if (!registry->isLoaded(moduleID)) {
        co_return;
    }
    auto module = registry->module(moduleID);
    if (!module) {
        co_return;
    }
    QCoro::Task<> limited =
        runWithTimeout(self->environment_.clock, switchAwayLimit, "prepareForSwitchAway[" + moduleID + "]",
                       [module](CancellationToken token) { return module->prepareForSwitchAway(std::move(token)); });
    co_await std::move(limited);
}

// Uses no member, so it can finish after the coordinator is gone. Only an overrun is reported; any
// other outcome passes without a message.
QCoro::Task<> AppCoordinator::runWithTimeout(Clock& clock, Clock::Duration timeout, std::string label, TimedWork work)
{
    const auto race = TaskDeadlineRace::make(clock);
    QCoro::Task<TaskDeadlineRace::Outcome> run = race->run(timeout, CancellationToken(), std::move(work));
    const auto outcome = co_await std::move(run);
    if (outcome == TaskDeadlineRace::Outcome::timedOut) {
        TarrowConsoleLine::print(label + " exceeded "
                                 + TarrowConsoleLine::seconds(std::chrono::duration<double>(timeout).count())
                                 + " seconds; cancellation requested");
    }
}

// Shortcuts.

std::optional<HotkeyRegistrationFailure> AppCoordinator::failureFor(const std::string& name) const
{
    // Describes a shortcut as a failure entry whether or not it has failed. noteRegistration()
    // stores the entry on a refusal, while shortcutDescription() takes only the title from it.
    const auto& registry = moduleHost_->registry();
    if (name == toggleName) {
        return HotkeyRegistrationFailure{"Show " + registry->branding().hostName, appState_->hotkey().display()};
    }
    if (name == cycleName) {
        const auto& cycleHotkey = registry->cycleHotkey();
        return HotkeyRegistrationFailure{"Cycle Modules", cycleHotkey ? cycleHotkey->display() : std::string()};
    }
    if (name.starts_with(modulePrefix)) {
        // An ID that is no longer registered falls through to the empty result, as an unknown name
        // does.
        if (const auto descriptor = registry->descriptor(name.substr(modulePrefix.size()))) {
            return HotkeyRegistrationFailure{descriptor->displayName,
                                             descriptor->hotkey ? descriptor->hotkey->display() : std::string()};
        }
    }
    return std::nullopt;
}

// A success removes the name's failure entry; a refusal, or a registration the desktop took
// away later, records one.
void AppCoordinator::noteRegistration(const std::string& name, std::int32_t status)
{
    // Changes a copy and assigns it back whole. When a success finds no entry to remove, the
    // assignment is skipped and the published value is left untouched.
    auto failures = appState_->hotkeyRegistrationFailures();
    if (status == 0) {
        if (failures.erase(name) == 0) {
            return;
        }
    } else if (const auto failure = failureFor(name)) {
        failures[name] = *failure;
    } else {
        return;
    }
    appState_->hotkeyRegistrationFailures = std::move(failures);
}

std::string AppCoordinator::shortcutDescription(const std::string& name) const
{
    const auto failure = failureFor(name);
    return failure ? failure->shortcutName : name;
}

void AppCoordinator::toggleTarrowAsShortcut()
{
    onNextTurn([this, watcher = watcher()] {
        // Tested on the later turn, so a recording that began after the key press still keeps the
        // panel from toggling.
        if (watcher.isAlive() && !appState_->isRecordingHotkey()) {
            toggleTarrow(TarrowExpansionBehavior::userInitiated(), Keyboard::takenByThePanel);
        }
    });
}

std::function<void()> AppCoordinator::toggleShortcutHandler()
{
    return [this, watcher = watcher()] {
        // The watcher is asked here and again on the next turn, since the coordinator can go away
        // between the two.
        if (watcher.isAlive()) {
            toggleTarrowAsShortcut();
        }
    };
}

void AppCoordinator::bindDesktopHotkeyBinding()
{
    appState_->hotkeyBinding = hotkeyController_->binding();
    appState_->desktopShortcutSettingsHandler = [this, watcher = watcher()] {
        if (watcher.isAlive()) {
            hotkeyController_->showDesktopSettings();
        }
    };
    hotkeyController_->onBindingChanged = [this, watcher = watcher()] {
        if (!watcher.isAlive()) {
            return;
        }
        const GlobalHotkeyBinding binding = hotkeyController_->binding();
        // Compared before the stored binding is overwritten on the next line. Only a change of
        // kind leads to new registrations; other changes are just passed on to the shell state.
        const bool bindsElsewhere = binding.kind != appState_->hotkeyBinding().kind;
        appState_->hotkeyBinding = binding;
        // A shortcut one side refused may be held by the other: each registers again what it
        // does not hold yet (those it holds stay as they are), and refusals are noted afresh.
        if (bindsElsewhere && hasStarted_) {
            deliverOnNextTurn([this] {
                registerGlobalHotkey();
                registerModuleHotkeys();
            });
        }
    };
}

std::int32_t AppCoordinator::registerGlobalHotkey()
{
    // Here 0 means only that nothing was refused: no shortcut is registered while one is being
    // recorded, and the failure table stays as it was.
    if (appState_->isRecordingHotkey()) {
        return 0;
    }
    const TarrowHotkey& hotkey = appState_->hotkey();
    const std::int32_t status = hotkeyController_->registerHotkey(
        toggleName, hotkey.keyCode, hotkey.carbonModifiers, toggleShortcutHandler(), shortcutDescription(toggleName));
    noteRegistration(toggleName, status);
    return status;
}

void AppCoordinator::registerModuleHotkeys()
{
    for (const auto& descriptor : moduleDescriptors()) {
        if (!descriptor.hotkey) {
            continue;
        }
        const std::string name = modulePrefix + descriptor.id();
        // The handler copies the module's ID, because the descriptor of this loop is gone by the
        // time the shortcut is pressed.
        const std::int32_t status = hotkeyController_->registerHotkey(
            name, descriptor.hotkey->keyCode, descriptor.hotkey->carbonModifiers,
            [this, watcher = watcher(), moduleID = descriptor.id()] {
                onNextTurn([this, watcher, moduleID] {
                    if (watcher.isAlive()) {
                        switchModule(moduleID);
                    }
                });
            },
            shortcutDescription(name));
        // Noted for each shortcut by itself, so one refusal does not stop the others from being
        // registered.
        noteRegistration(name, status);
    }
    if (const auto& cycleHotkey = moduleHost_->registry()->cycleHotkey()) {
        const std::int32_t status = hotkeyController_->registerHotkey(
            cycleName, cycleHotkey->keyCode, cycleHotkey->carbonModifiers,
            [this, watcher = watcher()] {
                onNextTurn([this, watcher] {
                    if (watcher.isAlive()) {
                        cycleModule();
                    }
                });
            },
            shortcutDescription(cycleName));
        noteRegistration(cycleName, status);
    }
}

void AppCoordinator::bindHotkeyRegistration()
{
    // Shared by both subscriptions below, each of which fills in its own half and then calls
    // combine(). Nothing happens until both halves have a value.
    struct Latest {
        std::optional<TarrowHotkey> hotkey;
        std::optional<bool> recording;
        std::optional<HotkeyRegistrationIntent> lastIntent;
        bool skippedFirst = false;
    };
    auto latest = std::make_shared<Latest>();
    auto combine = [this, latest] {
        if (!latest->hotkey || !latest->recording) {
            return;
        }
        const auto intent = *latest->recording ? HotkeyRegistrationIntent::suspended()
                                               : HotkeyRegistrationIntent::boundTo(*latest->hotkey);
        // exchange() returns the old flag, so the first complete pair is dropped without being
        // remembered and later ones go on.
        if (!std::exchange(latest->skippedFirst, true)) {
            return;
        }
        // Take A as the first shortcut, not being recorded: that pair is dropped. Recording starts
        // and the intent is suspended; B arrives during it and the intent is still suspended, so
        // nothing happens. When recording ends the intent is bound to B, which differs, and B is
        // registered.
        if (latest->lastIntent == intent) {
            return;
        }
        latest->lastIntent = intent;
        if (!intent.isSuspended()) {
            // Registers on a later turn with the shortcut the shell state holds by then. A
            // suspended intent is only remembered; nothing is unregistered here.
            deliverOnNextTurn([this] { registerGlobalHotkey(); });
        }
    };
    subscriptions_.push_back(appState_->hotkeyPublisher().sink([latest, combine](const TarrowHotkey& hotkey) {
        latest->hotkey = hotkey;
        combine();
    }));
    subscriptions_.push_back(appState_->isRecordingHotkey.sink([latest, combine](const bool& recording) {
        latest->recording = recording;
        combine();
    }));
}

HotkeyRebindResult AppCoordinator::rebindGlobalHotkey(const TarrowHotkey& hotkey)
{
    if (hotkey == appState_->hotkey()) {
        return HotkeyRebindResult::accepted();
    }
    // Registered before it is stored, so a refusal leaves the shell state with the old shortcut.
    // Going to the controller directly also passes by the recording check in
    // registerGlobalHotkey(), which would return 0 without trying the new keys.
    const std::int32_t status = hotkeyController_->registerHotkey(
        toggleName, hotkey.keyCode, hotkey.carbonModifiers, toggleShortcutHandler(), shortcutDescription(toggleName));
    if (status != 0) {
        return HotkeyRebindResult::rejected(hotkey.display() + " is unavailable. Choose another shortcut.");
    }
    appState_->replaceHotkey(hotkey);
    // The status is 0 here, so this removes a failure entry an earlier refusal may have left under
    // the same name.
    noteRegistration(toggleName, status);
    return HotkeyRebindResult::accepted();
}
