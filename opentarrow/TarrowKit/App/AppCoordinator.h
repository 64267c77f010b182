#pragma once

#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "Support/Subscription.h"
#include "TarrowKit/App/CoordinatorBox.h"
#include "TarrowKit/App/HotkeyRebindResult.h"
#include "TarrowKit/App/HotkeyRegistrationFailure.h"
#include "TarrowKit/App/TarrowExpansionBehavior.h"
#include "TarrowKit/App/TarrowLifecycleQueue.h"
#include "TarrowKit/App/TarrowSurfacePresenting.h"
#include "TarrowKit/App/TarrowUnattendedExpansionController.h"
#include "TarrowKit/TarrowPublisher.h"
#include "TarrowKit/TarrowState.h"
#include "TarrowKit/TarrowSurfaceDriving.h"
#include "TarrowKit/TarrowTransitionConfiguration.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AppState;
class HotkeyController;
class ModuleHost;
class SurfaceArbiter;
class TarrowActivationPolicy;
class TarrowDisplayIdentities;
class TarrowPresentationPinning;
class TarrowScreens;
struct TarrowChromeBehavior;
struct TarrowConfiguration;
struct TarrowHotkey;
class TarrowModuleDescriptor;

// The shell's controller, one per process. It owns the shell state, the shortcut controller
// and the panel surface, shares the module host with the application, and moves the panel
// only through its lifecycle queue, so two surface transitions never overlap and no request
// is lost. Everything it hands out (hooks, handlers, queued operations, the box) holds it
// weakly and does nothing once it is gone. Main thread only.
//
// Life: construct (bindings live, nothing shown, nothing registered) → `start()` once
// (shortcuts registered, first compact placement queued, each module's `onReady` run) →
// destroy at process end; queued operations then finish without effect.
class AppCoordinator final : public TarrowSurfacePresenting {
public:
    // What the coordinator asks of the desktop; every part must outlive it.
    struct Environment {
        Clock& clock;
        TarrowScreens& screens;
        TarrowDisplayIdentities& displayIdentities;
        TarrowActivationPolicy& activationPolicy;
    };

    // Makes the panel surface, given the module host, the shell state and the box through
    // which its views reach the coordinator once it is complete.
    using SurfaceFactory = std::function<std::unique_ptr<TarrowSurfaceDriving>(
        ModuleHost& moduleHost, AppState& appState, std::shared_ptr<CoordinatorBox> box)>;
    using LifecycleOperation = TarrowLifecycleQueue::Operation;
    // Whether a panel the person opens takes the keyboard with it: it does when opened from the
    // keyboard or by a command the person gave (the global shortcut, a later start, files
    // handed over), the one way into it without a pointer. A panel opening by itself leaves the
    // keyboard where it is.
    enum class Keyboard { leftWhereItIs, takenByThePanel };
    // Work limited in time; it should end once its token is cancelled.
    using TimedWork = std::function<QCoro::Task<>(CancellationToken)>;

    AppCoordinator(Environment environment, std::unique_ptr<AppState> appState,
                   std::unique_ptr<HotkeyController> hotkeyController, std::shared_ptr<ModuleHost> moduleHost,
                   const SurfaceFactory& makeSurface);
    // One module, "opentarrow.module.default", showing `configuration`.
    AppCoordinator(Environment environment, std::unique_ptr<AppState> appState,
                   std::unique_ptr<HotkeyController> hotkeyController, TarrowConfiguration configuration,
                   const SurfaceFactory& makeSurface);
    AppCoordinator(const AppCoordinator&) = delete;
    AppCoordinator& operator=(const AppCoordinator&) = delete;
    ~AppCoordinator() override;

    // Activation policy, backdrop, transitions, display targeting, shortcuts, the drag binding,
    // the queued first placement, then the active module's `onReady`. Runs once.
    void start();

    // What hosts and views read.
    AppState& appState() { return *appState_; }
    ModuleHost& moduleHost() { return *moduleHost_; }
    HotkeyController& hotkeyController() { return *hotkeyController_; }
    TarrowSurfaceDriving& surface() { return *surface_; }
    std::shared_ptr<CoordinatorBox> box() const { return box_; }
    const TarrowConfiguration& configuration() const;
    TarrowState tarrowState() const { return surface_->state(); }
    TarrowPublisher<TarrowState> tarrowStateChanges() { return surface_->statePublisher(); }
    bool isPointerOverTarrow() const { return surface_->isHovering(); }
    TarrowPublisher<bool> tarrowHoverChanges() { return surface_->isHoveringPublisher(); }
    std::vector<TarrowModuleDescriptor> moduleDescriptors() const;
    void noteCompactActivity() { surface_->noteCompactActivity(); }

    // Presentation commands. Each changes the status, view mode and unattended timer at once
    // and queues its move.
    // Appends an operation to the lifecycle queue; the completion settles once it has run.
    TarrowLifecycleQueue::Completion enqueueLifecycle(LifecycleOperation operation);
    void showHome(TarrowExpansionBehavior presentation, Keyboard keyboard = Keyboard::leftWhereItIs);
    void showTarrow(TarrowExpansionBehavior presentation, Keyboard keyboard = Keyboard::leftWhereItIs);
    // The host's own settings when it asks for them; otherwise the settings view, shown.
    void showSettings();
    // Both compact the panel.
    void hideTarrow();
    void compactTarrow();
    // Takes the panel off the screen.
    void dismissTarrow();
    // Expands a compact or hidden panel and compacts an expanded one, decided when asked: a
    // presentation that waits in the queue or is only starting (a result opening the panel)
    // has not been seen, so the toggle opens the panel rather than closing it once that has
    // run. Of several toggles waiting, each undoes the one before it.
    void toggleTarrow(TarrowExpansionBehavior presentation, Keyboard keyboard = Keyboard::leftWhereItIs);
    // What a press of the global shortcut does, also when asked from outside the process
    // (`orvane --toggle-panel`): on the next turn, unless a shortcut is being recorded, toggles
    // the panel as one the person opened, which takes the keyboard.
    void toggleTarrowAsShortcut();
    // Tells a screen reader `text` (what changed by itself in the panel) once the presentations
    // queued before it have run, without moving the focus.
    void announce(std::string text);
    // Escape and the chrome's dismiss button, as the chrome behaviour says.
    void handleEscapeCommand();
    void setKeepTarrowOpen(bool keepOpen);
    void toggleKeepTarrowOpen();
    // The default shortcut (when it can be registered) and the host's default preferences.
    void resetAllSettingsToDefaults();

    // Transient claims (TarrowSurfacePresenting). Not to be awaited from a queued operation.
    bool isUserEngaged() const override;
    // Whether the user is engaged, once every source has a value; repeats removed.
    TarrowPublisher<bool> userEngagementChanges() override;
    std::string activeModuleID() const override;
    QCoro::Task<std::optional<TarrowSurfaceToken>> beginTransientPresentation(TarrowSurfaceClaim claim) override;
    QCoro::Task<> endTransientPresentation(TarrowSurfaceToken token) override;

    // Modules and shortcuts.
    // Queues the switch; an unknown or the active id changes nothing.
    void switchModule(const std::string& moduleID);
    // Queues the switch to the module after the active one, wrapping around.
    void cycleModule();
    // Registers "toggle" for the stored shortcut (nothing while one is being recorded); 0 on
    // success, otherwise the status, also kept as the name's failure entry.
    std::int32_t registerGlobalHotkey();
    // Accepted when the new shortcut could be registered (it is then stored); otherwise the
    // sentence the recorder shows, and the old shortcut stays in force.
    HotkeyRebindResult rebindGlobalHotkey(const TarrowHotkey& hotkey);
    // Races the work against the timeout; on a timeout prints
    // "[OpenTarrow] <label> exceeded <seconds> seconds; cancellation requested".
    static QCoro::Task<> runWithTimeout(Clock& clock, Clock::Duration timeout, std::string label, TimedWork work);

    // Unattended expansions.
    // The user opened the panel, points at it, drags onto it, or something pins it.
    bool hasAcknowledgedCurrentExpansion() const;
    // Expanded, not acknowledged, and not kept open.
    bool canArmUnattendedExpansion() const;
    bool isUnattendedCompactArmed() const { return unattendedExpansionController_.isArmed(); }

    // Self-checks a launched application runs when asked to, each wait limited to `timeout`
    // seconds. The exit check: compact, expanded (and visible), compact again.
    QCoro::Task<bool> runLaunchSmokeTest(double timeout);
    // Compact, then expanded; the panel is left expanded.
    QCoro::Task<bool> prepareForUISmokeTest(double timeout);
    // Whether the surface is in `state` by the deadline, looking every 50 ms on the clock.
    QCoro::Task<bool> waitForSurfaceState(TarrowState state, double timeout);

    // Presentation, appearance, backdrop and colour scheme from the preferences and the desktop.
    void syncNotchBackdrop();
    // The transitions used when the configuration names none.
    static const TarrowTransitionConfiguration& defaultTransitions();

    // The module's hooks on the surface; a missing drop handler declines every drop.
    void applyModuleHooks(const TarrowConfiguration& configuration);

private:
    const TarrowChromeBehavior& chromeBehavior() const;
    TarrowPresentationPinning& presentationPinning() const;
    bool isPinned() const;
    std::optional<TarrowScreen> resolvedScreen() const;
    void deliverOnNextTurn(std::function<void()> action);
    // The coordinator as a weak reference a closure can carry.
    LifetimeGuard::Watcher watcher() const { return lifetime_.watcher(); }

    void bindBackdropSynchronisation();
    void bindSurfaceVisibility();
    void bindUnattendedExpansion();
    void bindPresentationPinning();
    void installHotkeyRebindHandler();
    // Publishes the registrar's binding in the shell state, and registers the shortcuts again
    // when the desktop takes them over or gives them back.
    void bindDesktopHotkeyBinding();
    // What the shortcut of `name` is for, in the desktop's dialog: "Show " and the host's name,
    // the module's name, "Cycle Modules".
    std::string shortcutDescription(const std::string& name) const;
    void setStaysExpandedOverride(bool pinned);
    void configureNotchAnimations();
    void configureDisplayTargeting();
    void registerModuleHotkeys();
    void bindHotkeyRegistration();
    // Toggles the panel from a later turn, unless a shortcut is being recorded.
    std::function<void()> toggleShortcutHandler();
    void bindTarrowDragSession();
    void fireModuleReadyIfNeeded();
    void noteRegistration(const std::string& name, std::int32_t status);
    std::optional<HotkeyRegistrationFailure> failureFor(const std::string& name) const;
    void clearUserInitiatedOpen();
    void setUserInitiatedOpen();

    void prepareQueuedExpansion(const TarrowExpansionBehavior& presentation);
    void enqueueUnattendedAutoCompact();
    void enqueueCompact();
    void enqueueDismiss();
    SurfaceArbiter& arbiter();

    static QCoro::Task<> expandTarrow(AppCoordinator* self, LifetimeGuard::Watcher watcher,
                                      TarrowExpansionBehavior presentation,
                                      Keyboard keyboard = Keyboard::leftWhereItIs);
    static QCoro::Task<> placeFirst(AppCoordinator* self, LifetimeGuard::Watcher watcher);
    static QCoro::Task<> compactOperation(AppCoordinator* self, LifetimeGuard::Watcher watcher);
    static QCoro::Task<> dismissOperation(AppCoordinator* self, LifetimeGuard::Watcher watcher);
    static QCoro::Task<> toggleOperation(AppCoordinator* self, LifetimeGuard::Watcher watcher,
                                         TarrowExpansionBehavior presentation, Keyboard keyboard, bool expands);
    static QCoro::Task<> autoCompactOperation(AppCoordinator* self, LifetimeGuard::Watcher watcher);
    static QCoro::Task<> announceOperation(AppCoordinator* self, LifetimeGuard::Watcher watcher, std::string text);
    static QCoro::Task<> moveToScreen(AppCoordinator* self, LifetimeGuard::Watcher watcher,
                                      std::optional<TarrowScreen> screen);
    static QCoro::Task<> performSwitch(AppCoordinator* self, LifetimeGuard::Watcher watcher, std::string moduleID);
    static QCoro::Task<> prepareForSwitchAway(AppCoordinator* self, LifetimeGuard::Watcher watcher,
                                              std::string moduleID);
    static QCoro::Task<> runSerial(AppCoordinator* self, LifetimeGuard::Watcher watcher, LifecycleOperation operation);

    Environment environment_;
    std::unique_ptr<AppState> appState_;
    std::shared_ptr<ModuleHost> moduleHost_;
    std::unique_ptr<HotkeyController> hotkeyController_;
    std::vector<Subscription> subscriptions_;
    std::unique_ptr<SurfaceArbiter> arbiter_;
    bool hasStarted_ = false;
    bool userInitiatedOpen_ = false;
    // Told of every change of `userInitiatedOpen_`, after it holds the new value.
    Published<bool> userInitiatedOpenSubject_{false};
    std::set<std::string> modulesGivenOnReady_;
    TarrowLifecycleQueue lifecycleQueue_;
    // What the last toggle still waiting in the queue will do (true: expand), and how many wait.
    std::optional<bool> waitingToggleExpands_;
    int waitingToggles_ = 0;
    TarrowUnattendedExpansionController unattendedExpansionController_;
    // Modules being left prepare for it one after another, apart from the panel's moves.
    TarrowLifecycleQueue switchTailQueue_;
    std::shared_ptr<CoordinatorBox> box_ = std::make_shared<CoordinatorBox>();
    std::unique_ptr<TarrowSurfaceDriving> surface_;
    // Declared last: closures see the coordinator gone before anything else is destroyed.
    LifetimeGuard lifetime_;
};
