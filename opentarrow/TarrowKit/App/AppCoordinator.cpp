/*
 * Turns presentation commands, preference changes, pointer and drag signals and timeouts into
 * moves of one panel surface. A command changes the shell state and the unattended timer at once,
 * then queues an operation. When its turn comes, a static coroutine checks through its watcher
 * that the coordinator still lives, looks at the state again and awaits the surface.
 * `userInitiatedOpen_` and the unattended timer tie the parts together: the first records that a
 * person opened the panel, the second compacts a panel nobody has acknowledged. The constructor
 * makes the bindings, and `start()` must follow before the first placement is queued.
 */
#include "TarrowKit/App/AppCoordinator.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/Modules/TarrowModuleRegistry.h"
#include "TarrowKit/App/SurfaceArbiter.h"
#include "TarrowKit/App/TarrowActivationPolicy.h"
#include "TarrowKit/App/TarrowBackdropMapping.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/TarrowConsoleLine.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/System/HotkeyController.h"
#include "TarrowKit/System/TarrowScreenLocator.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace {

// A task that finishes at once. The arbiter's move closures return it when the coordinator is
// gone, so their caller still has something to await.
QCoro::Task<> nothingToDo()
{
    co_return;
}

// Clamps a timeout at zero: minus 2 s becomes 0, while 5 s stays 5 s. A negative timeout therefore
// asks for a compact as soon as possible rather than handing the timer a deadline in the past.
Clock::Duration notNegative(Clock::Duration duration)
{
    return std::max(duration, Clock::Duration::zero());
}

} // namespace

// The order of the body matters. The surface comes first because the bindings after it subscribe
// to its publishers. Members are initialised before the body runs, so `box_` and `lifetime_` can
// already be used here although they are declared late.
AppCoordinator::AppCoordinator(Environment environment, std::unique_ptr<AppState> appState,
                               std::unique_ptr<HotkeyController> hotkeyController,
                               std::shared_ptr<ModuleHost> moduleHost, const SurfaceFactory& makeSurface)
    : environment_(environment), appState_(std::move(appState)), moduleHost_(std::move(moduleHost)),
      hotkeyController_(std::move(hotkeyController)), unattendedExpansionController_(environment.clock)
{
    // The box is still empty at this point. A factory may keep it for its views but must not
    // expect to reach the coordinator through it until it is filled below.
    surface_ = makeSurface(*moduleHost_, *appState_, box_);
    bindBackdropSynchronisation();
    bindSurfaceVisibility();
    bindUnattendedExpansion();
    bindPresentationPinning();
    box_->fill(*this, watcher());
    installHotkeyRebindHandler();
    bindDesktopHotkeyBinding();
    hotkeyController_->onRegistrationLost = [this, watcher = watcher()](const std::string& name, std::int32_t status) {
        if (watcher.isAlive()) {
            noteRegistration(name, status);
        }
    };
    applyModuleHooks(configuration());
}

// Wraps the configuration in a module host of its own and delegates, so both ways of construction
// share one set of bindings.
AppCoordinator::AppCoordinator(Environment environment, std::unique_ptr<AppState> appState,
                               std::unique_ptr<HotkeyController> hotkeyController, TarrowConfiguration configuration,
                               const SurfaceFactory& makeSurface)
    : AppCoordinator(environment, std::move(appState), std::move(hotkeyController),
                     std::make_shared<ModuleHost>(std::move(configuration)), makeSurface)
{
}

// Runs while the members still exist. These handlers capture `this` and sit on objects destroyed
// after `lifetime_`, so they are emptied first. The module host is shared and may live on
// afterwards.
AppCoordinator::~AppCoordinator()
{
    hotkeyController_->onRegistrationLost = {};
    hotkeyController_->onBindingChanged = {};
    appState_->hotkeyRebindHandler = {};
    appState_->desktopShortcutSettingsHandler = {};
}

// Tasks are named before they are awaited: GCC 12 destroys the temporaries of a co_await
// expression twice.

// Reading what the coordinator is made of.

const TarrowConfiguration& AppCoordinator::configuration() const
{
    return moduleHost_->configuration();
}

std::vector<TarrowModuleDescriptor> AppCoordinator::moduleDescriptors() const
{
    return moduleHost_->registry()->descriptors();
}

std::string AppCoordinator::activeModuleID() const
{
    return moduleHost_->activeModuleID();
}

const TarrowChromeBehavior& AppCoordinator::chromeBehavior() const
{
    return moduleHost_->registry()->chromeBehavior();
}

TarrowPresentationPinning& AppCoordinator::presentationPinning() const
{
    return *moduleHost_->registry()->presentationPinning();
}

bool AppCoordinator::isPinned() const
{
    return presentationPinning().isPinned();
}

// Looks the screen up afresh from the stored preference on each call. Nothing is cached, so a
// caller that has to wait decides for itself whether to resolve before or after the wait.
std::optional<TarrowScreen> AppCoordinator::resolvedScreen() const
{
    return TarrowScreenLocator::screen(appState_->displayPreference(), environment_.screens,
                                       environment_.displayIdentities);
}

// Posts the action to the application's event loop; a queued connection does not run it inside the
// caller, even on the same thread. The watcher is checked when the action runs, which is why
// callers may capture a bare `this`. Values an action needs should be captured by value, as the
// source may have changed by then.
void AppCoordinator::deliverOnNextTurn(std::function<void()> action)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [watcher = watcher(), action = std::move(action)] {
            if (watcher.isAlive()) {
                action();
            }
        },
        Qt::QueuedConnection);
}

// Bindings made while the coordinator is built.

void AppCoordinator::bindBackdropSynchronisation()
{
    // Drops the first value delivered: `std::exchange` returns true once and leaves false behind.
    // `start()` applies the backdrop itself, so only later changes need a sync. The flag is shared
    // because the sink's closure may be copied, and copies must agree on whether the first value
    // has passed.
    auto skipFirst = std::make_shared<bool>(true);
    subscriptions_.push_back(
        appState_->appearancePreferencesPublisher().sink([this, skipFirst](const TarrowAppearancePreferences&) {
            if (std::exchange(*skipFirst, false)) {
                return;
            }
            deliverOnNextTurn([this] { syncNotchBackdrop(); });
        }));
    // The desktop's colour scheme, reduced transparency and accent: a scheme change matters
    // too, since the solid backdrop follows the scheme the palette resolves to.
    auto skipFirstAppearance = std::make_shared<bool>(true);
    subscriptions_.push_back(TarrowSystemAppearance::shared().changes().sink(
        [this, skipFirstAppearance](const TarrowSystemAppearance::Values&) {
            if (std::exchange(*skipFirstAppearance, false)) {
                return;
            }
            deliverOnNextTurn([this] { syncNotchBackdrop(); });
        }));
}

void AppCoordinator::bindSurfaceVisibility()
{
    // Repeats are removed by visibility, not by state. Hidden, compact, expanded, compact gives
    // false, true, false: the step from hidden to compact is not a change. The empty start lets
    // the first value through whichever it is.
    auto last = std::make_shared<std::optional<bool>>();
    subscriptions_.push_back(surface_->statePublisher().sink([this, last](const TarrowState& state) {
        const bool visible = state == TarrowState::expanded;
        if (*last == visible) {
            return;
        }
        *last = visible;
        deliverOnNextTurn([this, visible] {
            appState_->isTarrowVisible = visible;
            if (!visible) {
                clearUserInitiatedOpen();
            }
        });
    }));
}

// Four signals stop the timer: leaving the expanded state, hovering, a drag and a pin. Only these
// edges act. When the pointer leaves again nothing here re-arms the timer, so a brief hover is
// enough to keep that expansion from compacting by timeout.
void AppCoordinator::bindUnattendedExpansion()
{
    // As published: a deadline must not fire between the change and a later turn.
    subscriptions_.push_back(surface_->statePublisher().sink([this](const TarrowState& state) {
        if (state != TarrowState::expanded) {
            unattendedExpansionController_.cancel();
        }
    }));
    subscriptions_.push_back(surface_->isHoveringPublisher().sink([this](const bool& hovering) {
        if (hovering) {
            unattendedExpansionController_.cancel();
        }
    }));
    subscriptions_.push_back(surface_->isDragInFlightPublisher().sink([this](const bool& inFlight) {
        if (inFlight) {
            unattendedExpansionController_.cancel();
        }
    }));
    subscriptions_.push_back(presentationPinning().pinChanges().sinkRemovingDuplicates([this](const bool& pinned) {
        if (pinned) {
            unattendedExpansionController_.cancel();
        }
    }));
}

void AppCoordinator::bindPresentationPinning()
{
    subscriptions_.push_back(presentationPinning().pinChanges().sinkRemovingDuplicates(
        [this](const bool& pinned) { deliverOnNextTurn([this, pinned] { setStaysExpandedOverride(pinned); }); }));
}

void AppCoordinator::installHotkeyRebindHandler()
{
    // This handler has to return a result, so unlike the other closures it cannot simply do
    // nothing once the coordinator is gone; it answers with a rejection.
    appState_->hotkeyRebindHandler = [watcher = watcher(), this](const TarrowHotkey& hotkey) {
        if (!watcher.isAlive()) {
            return HotkeyRebindResult::rejected("The shortcut service is unavailable. Try again.");
        }
        return rebindGlobalHotkey(hotkey);
    };
}

void AppCoordinator::applyModuleHooks(const TarrowConfiguration& configuration)
{
    surface_->setOnExpand(configuration.onExpand);
    surface_->setOnCompact(configuration.onCompact);
    surface_->setOnHide(configuration.onHide);
    // The handler is copied into the closure, which may be called long after the `configuration`
    // reference has ended. Calling an empty `std::function` would throw, hence the test before the
    // call.
    surface_->setOnFileDrop([handler = configuration.onFileDrop](const std::vector<std::string>& fileURLs) {
        return handler ? handler(fileURLs) : false;
    });
}

void AppCoordinator::setStaysExpandedOverride(bool pinned)
{
    // Either reason is enough: the panel ignores the hover exit when something pins it or the
    // person keeps it open. Releasing a pin while the preference is on therefore changes nothing.
    surface_->setStaysExpandedOnHoverExit(pinned || appState_->keepTarrowOpen());
}

void AppCoordinator::syncNotchBackdrop()
{
    const auto& preferences = appState_->appearancePreferences();
    const auto& system = TarrowSystemAppearance::shared();
    surface_->setPresentation(preferences.presentation);
    const TarrowAppearance colorScheme = preferences.effectiveColorScheme(system.colorScheme());
    const bool reduceTransparency = system.reduceTransparency();
    surface_->setChromeAppearance(preferences.chromeColorSchemeOverride());
    const auto& mapping = chromeBehavior().backdrop;
    // A module may bring its own mapping; an empty one falls back to the shared default. Both
    // receive the colour scheme already resolved against the desktop, not the raw preference.
    surface_->setBackdrop(mapping ? mapping(preferences, colorScheme, reduceTransparency)
                                  : TarrowBackdropMapping::notchBackdrop(preferences, colorScheme, reduceTransparency));
}

const TarrowTransitionConfiguration& AppCoordinator::defaultTransitions()
{
    static const TarrowTransitionConfiguration transitions{
        .openingAnimation = TarrowAnimation::spring(0.52, 0.88, 0.12),
        .closingAnimation = TarrowAnimation::spring(0.46, 0.93, 0.10),
        .conversionAnimation = TarrowAnimation::spring(0.54, 0.86, 0.12),
        .skipIntermediateHides = false,
        .animationDuration = std::nullopt,
        .layoutGraceDuration = std::nullopt,
    };
    return transitions;
}

void AppCoordinator::configureNotchAnimations()
{
    surface_->setTransitionConfiguration(configuration().transitions.value_or(defaultTransitions()));
}

void AppCoordinator::configureDisplayTargeting()
{
    // The surface keeps this closure and asks it when it needs a screen, so a changed preference
    // or display is seen without setting the provider again.
    surface_->setScreenProvider([this, watcher = watcher()]() -> std::optional<TarrowScreen> {
        return watcher.isAlive() ? resolvedScreen() : std::nullopt;
    });
    auto skipFirst = std::make_shared<bool>(true);
    subscriptions_.push_back(appState_->displayPreferencePublisher().sinkRemovingDuplicates(
        [this, skipFirst](const TarrowDisplayPreference&) {
            if (std::exchange(*skipFirst, false)) {
                return;
            }
            // The screen is resolved when the operation is queued and carried along. Two quick
            // changes of preference thus queue two moves, each to the screen chosen at its own
            // time, and the later one ends up in force.
            deliverOnNextTurn([this] {
                enqueueLifecycle([self = this, watcher = watcher(), screen = resolvedScreen()] {
                    return moveToScreen(self, watcher, screen);
                });
            });
        }));
}

void AppCoordinator::bindTarrowDragSession()
{
    subscriptions_.push_back(surface_->isDragInFlightPublisher().sink([this](const bool& inFlight) {
        deliverOnNextTurn([this, inFlight] { appState_->isDragInFlight = inFlight; });
    }));
}

// Start-up.

void AppCoordinator::start()
{
    if (std::exchange(hasStarted_, true)) {
        return;
    }
    environment_.activationPolicy.setPolicy(TarrowActivationPolicy::Policy::accessory);
    syncNotchBackdrop();
    configureNotchAnimations();
    configureDisplayTargeting();
    registerGlobalHotkey();
    registerModuleHotkeys();
    bindHotkeyRegistration();
    bindTarrowDragSession();
    enqueueLifecycle([self = this, watcher = watcher()] { return placeFirst(self, watcher); });
    // Does not wait for the placement queued above. A presentation requested from `onReady` lines
    // up behind it, so the panel is still placed compact first.
    fireModuleReadyIfNeeded();
}

// Like the other operations, this is static and takes its arguments by value. The coroutine frame
// then holds its own watcher and copies, and does not depend on the queued closure that started it
// or on a live `this`.
QCoro::Task<> AppCoordinator::placeFirst(AppCoordinator* self, LifetimeGuard::Watcher watcher)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    // The module's compact hook is for compacts the person sees happen, not the launch.
    auto savedOnCompact = self->surface_->onCompact();
    self->surface_->setOnCompact({});
    QCoro::Task<> placement = self->surface_->compact(self->resolvedScreen());
    co_await std::move(placement);
    // The coordinator may have been destroyed during the wait, which leaves `self` dangling. The
    // check has to be repeated after each await that is followed by a use of `self`.
    if (!watcher.isAlive()) {
        co_return;
    }
    self->surface_->setOnCompact(std::move(savedOnCompact));
    if (self->chromeBehavior().showsLaunchShimmer) {
        self->surface_->playFeedback(TarrowFeedback::shimmer, TarrowSystemAppearance::shared().accentColor(), 1.1,
                                     false);
    }
}

void AppCoordinator::fireModuleReadyIfNeeded()
{
    const std::string moduleID = activeModuleID();
    // The module is marked before its hook runs, so a hook that leads back here does not run
    // twice. The mark is kept for the coordinator's life: returning to a module later does not run
    // `onReady` again.
    if (!modulesGivenOnReady_.insert(moduleID).second) {
        return;
    }
    // A copy, so that the callable stays valid even if the call itself replaces the configuration
    // it came from.
    if (const auto onReady = configuration().onReady) {
        onReady(*this);
    }
}

QCoro::Task<> AppCoordinator::moveToScreen(AppCoordinator* self, LifetimeGuard::Watcher watcher,
                                           std::optional<TarrowScreen> screen)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    // Decided when the operation runs, not when the preference changed. An expanded panel is
    // expanded on the new screen and a compact one compacted there. Without a live window nothing
    // moves, so a change of preference does not bring a hidden panel back.
    if (self->surface_->state() == TarrowState::expanded) {
        QCoro::Task<> move = self->surface_->expand(std::move(screen));
        co_await std::move(move);
    } else if (self->surface_->hasLiveWindow()) {
        QCoro::Task<> move = self->surface_->compact(std::move(screen));
        co_await std::move(move);
    }
}

// The lifecycle queue and the presentation commands.

TarrowLifecycleQueue::Completion AppCoordinator::enqueueLifecycle(LifecycleOperation operation)
{
    return lifecycleQueue_.enqueue(std::move(operation));
}

// The flag changes before the subject is told, so an observer that asks `isUserEngaged()` in
// response sees the new value. The guard keeps a repeated clear from publishing anything.
void AppCoordinator::clearUserInitiatedOpen()
{
    if (userInitiatedOpen_) {
        userInitiatedOpen_ = false;
        userInitiatedOpenSubject_ = false;
    }
}

void AppCoordinator::setUserInitiatedOpen()
{
    if (!userInitiatedOpen_) {
        userInitiatedOpen_ = true;
        userInitiatedOpenSubject_ = true;
    }
}

void AppCoordinator::showTarrow(TarrowExpansionBehavior presentation, Keyboard keyboard)
{
    appState_->status = std::nullopt;
    // Touches the timer now rather than in the operation, since the operation may wait behind
    // others while an earlier deadline runs out.
    prepareQueuedExpansion(presentation);
    enqueueLifecycle([self = this, watcher = watcher(), presentation, keyboard] {
        return expandTarrow(self, watcher, presentation, keyboard);
    });
}

void AppCoordinator::showHome(TarrowExpansionBehavior presentation, Keyboard keyboard)
{
    // Set at once, ahead of the queued move. If `showSettings()` and then `showHome()` are called
    // before either move has run, both moves show the home view.
    appState_->viewMode = TarrowViewMode::home;
    appState_->status = std::nullopt;
    showTarrow(presentation, keyboard);
}

void AppCoordinator::showSettings()
{
    const auto& topBar = configuration().topBar;
    if (topBar.showsSettings) {
        if (topBar.onSettingsRequest) {
            // Copied for the same reason as `onReady`: the host's handler may replace the
            // configuration while it runs. With `showsSettings` off, neither the handler nor the
            // settings view is used, and the panel opens in whatever view it had.
            const auto request = topBar.onSettingsRequest;
            request();
            return;
        }
        appState_->viewMode = TarrowViewMode::settings;
        appState_->status = std::nullopt;
    }
    showTarrow(TarrowExpansionBehavior::userInitiated());
}

void AppCoordinator::enqueueCompact()
{
    enqueueLifecycle([self = this, watcher = watcher()] { return compactOperation(self, watcher); });
}

void AppCoordinator::enqueueDismiss()
{
    enqueueLifecycle([self = this, watcher = watcher()] { return dismissOperation(self, watcher); });
}

// The compact queued here is unconditional, unlike the one a timeout queues, which first checks
// that nobody has acknowledged the panel.
void AppCoordinator::hideTarrow()
{
    unattendedExpansionController_.cancel();
    enqueueCompact();
}

void AppCoordinator::compactTarrow()
{
    hideTarrow();
}

void AppCoordinator::dismissTarrow()
{
    unattendedExpansionController_.cancel();
    enqueueDismiss();
}

QCoro::Task<> AppCoordinator::compactOperation(AppCoordinator* self, LifetimeGuard::Watcher watcher)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    self->clearUserInitiatedOpen();
    QCoro::Task<> move = self->surface_->compact(std::nullopt);
    co_await std::move(move);
}

QCoro::Task<> AppCoordinator::dismissOperation(AppCoordinator* self, LifetimeGuard::Watcher watcher)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    self->clearUserInitiatedOpen();
    QCoro::Task<> hide = self->surface_->hide();
    co_await std::move(hide);
}

void AppCoordinator::toggleTarrow(TarrowExpansionBehavior presentation, Keyboard keyboard)
{
    appState_->status = std::nullopt;
    unattendedExpansionController_.cancel();
    // Three quick toggles on a compact panel give true, false, true: the first reads the surface,
    // the others invert the toggle before them. The panel ends expanded, as it would had each
    // press been finished before the next.
    const bool expands = waitingToggleExpands_ ? !*waitingToggleExpands_ : surface_->state() != TarrowState::expanded;
    waitingToggleExpands_ = expands;
    ++waitingToggles_;
    enqueueLifecycle([self = this, watcher = watcher(), presentation, keyboard, expands] {
        return toggleOperation(self, watcher, presentation, keyboard, expands);
    });
}

QCoro::Task<> AppCoordinator::toggleOperation(AppCoordinator* self, LifetimeGuard::Watcher watcher,
                                              TarrowExpansionBehavior presentation, Keyboard keyboard, bool expands)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    // Counts down from 3 to 0 in that example. At 0 the prediction is dropped before the move
    // starts, so a toggle pressed during the last move reads the surface again instead of
    // inverting an old answer.
    if (--self->waitingToggles_ == 0) {
        self->waitingToggleExpands_.reset();
    }
    if (expands) {
        // Awaited directly, as this operation already holds its turn. Queuing the expansion and
        // waiting for it from here would wait for a turn that cannot come until this one ends.
        QCoro::Task<> expansion = expandTarrow(self, watcher, presentation, keyboard);
        co_await std::move(expansion);
    } else {
        self->clearUserInitiatedOpen();
        QCoro::Task<> move = self->surface_->compact(std::nullopt);
        co_await std::move(move);
    }
}

void AppCoordinator::announce(std::string text)
{
    enqueueLifecycle(
        [self = this, watcher = watcher(), text = std::move(text)] { return announceOperation(self, watcher, text); });
}

QCoro::Task<> AppCoordinator::announceOperation(AppCoordinator* self, LifetimeGuard::Watcher watcher, std::string text)
{
    if (watcher.isAlive()) {
        self->surface_->announce(text);
    }
    // Makes the function a coroutine. There is nothing to await, and without a coroutine keyword
    // the body would not produce the task it has to return.
    co_return;
}

void AppCoordinator::handleEscapeCommand()
{
    switch (chromeBehavior().escapeBehavior) {
    case TarrowEscapeBehavior::compact: hideTarrow(); return;
    case TarrowEscapeBehavior::dismissWhenPointerOutside:
        // Hover is read when the key is pressed. With the pointer over the panel the key is
        // ignored altogether and no dismissal is remembered for later.
        if (surface_->isHovering()) {
            return;
        }
        dismissTarrow();
        return;
    case TarrowEscapeBehavior::dismiss: dismissTarrow(); return;
    }
}

void AppCoordinator::setKeepTarrowOpen(bool keepOpen)
{
    // Stored first, because `setStaysExpandedOverride()` below reads the preference back. Turning
    // it off neither compacts the panel nor arms a timer; it only lets the hover exit count again,
    // unless a pin still holds.
    appState_->setKeepTarrowOpen(keepOpen);
    if (keepOpen) {
        unattendedExpansionController_.cancel();
    }
    setStaysExpandedOverride(isPinned());
}

void AppCoordinator::toggleKeepTarrowOpen()
{
    setKeepTarrowOpen(!appState_->keepTarrowOpen());
}

void AppCoordinator::resetAllSettingsToDefaults()
{
    const TarrowHotkey defaultHotkey = appState_->preferenceDefaults().hotkey;
    // True when the shortcut already is the default, which spares registering it again, or once
    // the rebind below succeeds. After a rejection it stays false, so the preferences are reset
    // without claiming a shortcut that is not in force.
    bool resetHotkey = appState_->hotkey() == defaultHotkey;
    if (!resetHotkey) {
        const HotkeyRebindResult result = rebindGlobalHotkey(defaultHotkey);
        if (const auto* rejected = std::get_if<HotkeyRebindResult::Rejected>(&result.value)) {
            appState_->status = TarrowStatus{rejected->message, TarrowStatusSeverity::error};
        } else {
            resetHotkey = true;
        }
    }
    appState_->resetPreferencesToHostDefaults(resetHotkey);
    surface_->setStaysExpandedOnHoverExit(appState_->keepTarrowOpen());
    syncNotchBackdrop();
}

// Unattended expansions.

bool AppCoordinator::hasAcknowledgedCurrentExpansion() const
{
    return userInitiatedOpen_ || surface_->isHovering() || surface_->isDragInFlight() || isPinned();
}

bool AppCoordinator::canArmUnattendedExpansion() const
{
    return surface_->state() == TarrowState::expanded && !hasAcknowledgedCurrentExpansion()
           && !appState_->keepTarrowOpen();
}

void AppCoordinator::prepareQueuedExpansion(const TarrowExpansionBehavior& presentation)
{
    if (std::holds_alternative<TarrowExpansionBehavior::UserInitiated>(presentation.value)) {
        unattendedExpansionController_.cancel();
        return;
    }
    // A new unattended request moves a running deadline so that an earlier one does not
    // compact the panel while this one waits in the queue.
    if (unattendedExpansionController_.isArmed()) {
        // `std::get` throws on any other alternative. The early return above rules out the
        // user-initiated one, so a third kind of expansion would need its own case here.
        const auto timeout = std::get<TarrowExpansionBehavior::Unattended>(presentation.value).timeout;
        unattendedExpansionController_.arm(notNegative(timeout), [this, watcher = watcher()] {
            if (watcher.isAlive()) {
                enqueueUnattendedAutoCompact();
            }
        });
    }
}

// Takes one of three paths. A request by the person stops the timer and marks the panel as opened
// by them. An unattended one on an acknowledged panel only expands and leaves it without a
// deadline. An unattended one on an unacknowledged panel expands and then arms the timer, so the
// timeout counts from the end of the expansion, not from the request.
QCoro::Task<> AppCoordinator::expandTarrow(AppCoordinator* self, LifetimeGuard::Watcher watcher,
                                           TarrowExpansionBehavior presentation, Keyboard keyboard)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    // Points into this coroutine's own copy of `presentation`, so it stays valid across the awaits
    // below.
    const auto* unattended = std::get_if<TarrowExpansionBehavior::Unattended>(&presentation.value);
    if (!unattended) {
        self->unattendedExpansionController_.cancel();
        self->setUserInitiatedOpen();
    } else if (self->hasAcknowledgedCurrentExpansion()) {
        // The person is already dealing with the panel, so an update must not start a countdown.
        // The user-initiated mark and the hover exit setting stay as they are.
        self->unattendedExpansionController_.cancel();
        QCoro::Task<> move = self->surface_->expand(std::nullopt);
        co_await std::move(move);
        co_return;
    } else {
        self->clearUserInitiatedOpen();
    }
    self->surface_->setStaysExpandedOnHoverExit(self->appState_->keepTarrowOpen());
    QCoro::Task<> move = self->surface_->expand(std::nullopt);
    co_await std::move(move);
    // Once expanded: a conversion passes through hidden, which gives the keyboard back.
    if (watcher.isAlive() && !unattended && keyboard == Keyboard::takenByThePanel
        && self->surface_->state() == TarrowState::expanded) {
        self->surface_->takeKeyboardFocus();
    }
    // Asked again after the wait: during the expansion the pointer may have arrived, a drag begun
    // or the panel been kept open, and it may not have ended expanded. In each of these cases no
    // deadline is set.
    if (!watcher.isAlive() || !unattended || !self->canArmUnattendedExpansion()) {
        co_return;
    }
    // When it fires, this only queues the compact. The panel may be in the middle of another move,
    // and the final decision belongs to the operation's own turn.
    self->unattendedExpansionController_.arm(notNegative(unattended->timeout), [self, watcher] {
        if (watcher.isAlive()) {
            self->enqueueUnattendedAutoCompact();
        }
    });
}

void AppCoordinator::enqueueUnattendedAutoCompact()
{
    enqueueLifecycle([self = this, watcher = watcher()] { return autoCompactOperation(self, watcher); });
}

QCoro::Task<> AppCoordinator::autoCompactOperation(AppCoordinator* self, LifetimeGuard::Watcher watcher)
{
    // Repeats the conditions for arming, since time passes between the deadline and this turn. If
    // the person's own request ran ahead of it in the queue, `userInitiatedOpen_` is now true and
    // the panel stays open.
    if (!watcher.isAlive() || self->surface_->state() != TarrowState::expanded
        || self->hasAcknowledgedCurrentExpansion() || self->appState_->keepTarrowOpen()) {
        co_return;
    }
    self->clearUserInitiatedOpen();
    QCoro::Task<> move = self->surface_->compact(std::nullopt);
    co_await std::move(move);
}

// Transient claims.

bool AppCoordinator::isUserEngaged() const
{
    // Close to `hasAcknowledgedCurrentExpansion()` but not the same: this one counts the layout
    // grace and leaves out drags, while that one does the opposite. Swapping them would change
    // when transient claims or timeouts take effect.
    return userInitiatedOpen_ || surface_->isHovering() || isPinned() || surface_->isLayoutGraceActive();
}

// The stream form of `isUserEngaged()`. The two must list the same four sources, or an observer
// would miss a change that the direct question reports. The sources are gathered here, but each
// observer gets its own subscriptions and its own combined state when it subscribes.
TarrowPublisher<bool> AppCoordinator::userEngagementChanges()
{
    std::vector<TarrowPublisher<bool>> sources{
        TarrowPublisher<bool>::of(userInitiatedOpenSubject_),
        surface_->isHoveringPublisher(),
        presentationPinning().pinChanges(),
        surface_->isLayoutGraceActivePublisher(),
    };
    return TarrowPublisher<bool>([sources = std::move(sources)](TarrowPublisher<bool>::Observer observer) {
        struct Combination {
            std::vector<std::optional<bool>> latest;
            std::optional<bool> lastSent;
            TarrowPublisher<bool>::Observer observer;
        };
        // Shared by the four closures, which outlive this call. It holds the newest value of each
        // source and the last result sent.
        auto combination = std::make_shared<Combination>(
            Combination{std::vector<std::optional<bool>>(sources.size()), std::nullopt, std::move(observer)});
        auto subscriptions = std::make_shared<std::vector<Subscription>>();
        for (std::size_t index = 0; index < sources.size(); ++index) {
            auto onValue = [combination, index](const bool& value) {
                combination->latest[index] = value;
                // With three sources at false and one still empty nothing is sent. Once the fourth
                // reports false, false goes out; a hover then sends true, and opening the panel on
                // top of that sends nothing, as the result is still true.
                if (std::ranges::any_of(combination->latest, [](const auto& latest) { return !latest; })) {
                    return;
                }
                const bool engaged =
                    std::ranges::any_of(combination->latest, [](const auto& latest) { return *latest; });
                // An empty `lastSent` differs from both true and false, so the first complete
                // result is sent either way.
                if (combination->lastSent != engaged) {
                    combination->lastSent = engaged;
                    combination->observer(engaged);
                }
            };
            // The pin stream drops its repeats before it is combined.
            subscriptions->push_back(index == 2 ? sources[index].sinkRemovingDuplicates(onValue)
                                                : sources[index].sink(onValue));
        }
        // Ending the returned subscription drops the four inner ones together.
        return Subscription([subscriptions] { subscriptions->clear(); });
    });
}

SurfaceArbiter& AppCoordinator::arbiter()
{
    // Built on first use and kept, so claims share one arbiter and its record of them.
    if (!arbiter_) {
        // `this->` is needed: inside its own initialiser the plain name already means the new
        // variable, not the method.
        const auto watcher = this->watcher();
        // The arbiter knows the coordinator only through these closures. Its moves go straight to
        // the surface, so their order comes from `runSerial`, which puts the arbiter's operations
        // into the same queue as the commands. Once the coordinator is gone the answers are not
        // engaged, an empty id and hidden.
        arbiter_ = std::make_unique<SurfaceArbiter>(
            environment_.clock,
            SurfaceArbiter::Owner{
                .isUserEngaged = [this, watcher] { return watcher.isAlive() && isUserEngaged(); },
                .activeModuleID = [this, watcher] { return watcher.isAlive() ? activeModuleID() : std::string(); },
                .currentState = [this, watcher] { return watcher.isAlive() ? surface_->state() : TarrowState::hidden; },
                .runSerial =
                    [this, watcher](SurfaceArbiter::SerialOperation operation) {
                        return runSerial(this, watcher, std::move(operation));
                    },
                .expand = [this, watcher]() -> QCoro::Task<> {
                    return watcher.isAlive() ? surface_->expand(std::nullopt) : nothingToDo();
                },
                .compact = [this, watcher]() -> QCoro::Task<> {
                    return watcher.isAlive() ? surface_->compact(std::nullopt) : nothingToDo();
                },
                .hide = [this, watcher]() -> QCoro::Task<> {
                    return watcher.isAlive() ? surface_->hide() : nothingToDo();
                },
            });
    }
    return *arbiter_;
}

QCoro::Task<> AppCoordinator::runSerial(AppCoordinator* self, LifetimeGuard::Watcher watcher,
                                        LifecycleOperation operation)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    // Finishes when the queued operation has run. Awaited from within another queued operation it
    // would never finish, because the new one cannot start until that one ends. `self` is not used
    // after the wait, so no second check is needed.
    QCoro::Task<> completed = TarrowLifecycleQueue::completed(self->enqueueLifecycle(std::move(operation)));
    co_await std::move(completed);
}

QCoro::Task<std::optional<TarrowSurfaceToken>> AppCoordinator::beginTransientPresentation(TarrowSurfaceClaim claim)
{
    return arbiter().begin(std::move(claim));
}

QCoro::Task<> AppCoordinator::endTransientPresentation(TarrowSurfaceToken token)
{
    return arbiter().end(token);
}
