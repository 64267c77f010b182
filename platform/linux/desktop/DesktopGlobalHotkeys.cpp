/*
 * Keeps one table of registered shortcuts and moves their delivery between the X grabs and the
 * desktop, with `mode_` saying who holds them. Portal and KDE callbacks drive the changes:
 * `bindAll` sends the table out, the answers fill `triggers_`, and `desktopHasKey` decides between
 * `leaveToDesktop` and `grabAgain`. Both press paths check `mode_`, so a grab's press counts only
 * outside desktop mode and a desktop activation only inside it. `sessionIDs_` records what the
 * last request held, which shows when a later registration needs a new one.
 */
#include "linux/desktop/DesktopGlobalHotkeys.h"

#include "TarrowKit/System/TarrowHotkey.h"
#include "TarrowKit/System/TarrowKeyCodes.h"
#include "linux/desktop/KGlobalAccelShortcuts.h"
#include "linux/desktop/PortalGlobalShortcuts.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// Runs `work` on a later turn of the main event loop while `watcher`'s object lives.
template <typename Work>
void onLaterTurn(LifetimeGuard::Watcher watcher, Work work)
{
    // Without an application object there is no loop to post to, and the work is dropped.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            application,
            [watcher, work = std::move(work)] {
                // The application is the call's context, not the watched object, so Qt would still
                // run this after that object is gone.
                if (watcher.isAlive()) {
                    work();
                }
            },
            Qt::QueuedConnection);
    }
}

} // namespace

DesktopGlobalHotkeys::DesktopGlobalHotkeys(GlobalHotkeyRegistrar& grabs, bool waylandSession, MakePortal makePortal,
                                           MakeKDEShortcuts makeKDEShortcuts)
    : grabs_(grabs), waylandSession_(waylandSession), makePortal_(std::move(makePortal)),
      makeKDEShortcuts_(std::move(makeKDEShortcuts))
{
    // In an X11 session nothing is posted, so neither the portal nor KDE's service is made and
    // `mode_` stays at grabs.
    if (waylandSession_ && makePortal_) {
        onLaterTurn(guard_.watcher(), [this] { startPortal(); });
    }
}

DesktopGlobalHotkeys::~DesktopGlobalHotkeys()
{
    // Both hold callbacks that capture this object, so they go while the members those callbacks
    // use still exist.
    kde_.reset();
    portal_.reset();
    if (handlersInstalled_) {
        grabs_.removeHandlers();
    }
}

std::string DesktopGlobalHotkeys::portalShortcutID(const std::string& name)
{
    if (name == "toggle") {
        return "toggle-panel";
    }
    if (name == "cycle") {
        return "cycle-modules";
    }
    if (name.starts_with("module.")) {
        // Seven is the length of "module.": "module.notes" becomes "module-notes".
        return "module-" + name.substr(7);
    }
    return name;
}

std::string DesktopGlobalHotkeys::preferredTrigger(std::uint32_t keyCode, std::uint32_t modifiers)
{
    // A code above 0xffff is turned away before the cast, which would cut it down to the code of
    // some other key.
    const std::optional<std::uint32_t> keysym =
        keyCode <= 0xffff ? TarrowKeyCodes::toKeysym(static_cast<std::uint16_t>(keyCode)) : std::nullopt;
    std::array<char, 64> name{};
    if (!keysym || xkb_keysym_get_name(*keysym, name.data(), name.size()) <= 0) {
        return {};
    }
    std::string trigger;
    // The list's order is the order in the text: shift and command with the space key give
    // "CTRL+SHIFT+space", however the mask was put together.
    for (const auto& [mask, modifier] :
         {std::pair{TarrowHotkey::commandMask, "CTRL"}, std::pair{TarrowHotkey::optionMask, "ALT"},
          std::pair{TarrowHotkey::shiftMask, "SHIFT"}, std::pair{TarrowHotkey::controlMask, "LOGO"}}) {
        if ((modifiers & mask) != 0) {
            trigger += std::string(modifier) + "+";
        }
    }
    return trigger + name.data();
}

std::int32_t DesktopGlobalHotkeys::installHandlers(PressHandler pressed, LossHandler lost)
{
    const std::int32_t status = grabs_.installHandlers(
        [this](std::uint32_t id) {
            // Once the desktop holds the shortcuts, a grab's press that still arrives is dropped;
            // `activated` reports presses in that mode.
            if (mode_ != Mode::desktop && pressed_) {
                // The copy keeps the callable alive during the call, even if the handler removes
                // or replaces the handlers. The other callbacks here are copied for the same
                // reason.
                const PressHandler handler = pressed_;
                handler(id);
            }
        },
        [this](std::uint32_t id, std::int32_t status) {
            // The entry goes even when no loss handler is set, so a shortcut the grabs lost is not
            // sent to the desktop by a later `bindAll`.
            registrations_.erase(id);
            if (lost_) {
                const LossHandler handler = lost_;
                handler(id, status);
            }
        });
    // The new handlers are stored only after the grabs accept theirs, so a failure leaves the
    // earlier ones in place.
    if (status != success) {
        return status;
    }
    handlersInstalled_ = true;
    pressed_ = std::move(pressed);
    lost_ = std::move(lost);
    return success;
}

void DesktopGlobalHotkeys::removeHandlers()
{
    grabs_.removeHandlers();
    handlersInstalled_ = false;
    pressed_ = {};
    lost_ = {};
}

std::int32_t DesktopGlobalHotkeys::registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id,
                                                  const Purpose& purpose)
{
    if (mode_ == Mode::desktop) {
        // The desktop takes it; a name its session lacks is bound with the others anew.
        registrations_[id] = Registration{keyCode, modifiers, purpose};
        // An id stays in `sessionIDs_` after its hotkey is unregistered, so registering the same
        // name again is served by the present session without a new request.
        if (!sessionIDs_.contains(portalShortcutID(purpose.name))) {
            scheduleBindAll();
        }
        return success;
    }
    const std::int32_t status = grabs_.registerHotkey(keyCode, modifiers, id, purpose);
    if (status == success) {
        registrations_[id] = Registration{keyCode, modifiers, purpose};
        // In binding mode no request is scheduled here: an answer is still due, and `bound` then
        // looks for names the request lacked.
        if (mode_ == Mode::keyless && !sessionIDs_.contains(portalShortcutID(purpose.name))) {
            scheduleBindAll();
        }
    }
    return status;
}

void DesktopGlobalHotkeys::unregisterHotkey(std::uint32_t id)
{
    // An id that was refused, lost or already unregistered has no entry, and the grabs are not
    // called for it.
    if (registrations_.erase(id) == 0) {
        return;
    }
    // A desktop's session cannot let go of one shortcut: its presses find no registration.
    if (mode_ != Mode::desktop) {
        grabs_.unregisterHotkey(id);
    }
}

GlobalHotkeyBinding DesktopGlobalHotkeys::binding() const
{
    if (mode_ != Mode::desktop) {
        return {.kind = waylandSession_ ? GlobalHotkeyBinding::Kind::grabbedForXWindows
                                        : GlobalHotkeyBinding::Kind::grabbed};
    }
    GlobalHotkeyBinding binding{.kind = GlobalHotkeyBinding::Kind::desktop,
                                .desktopCanConfigure = !kde_ && portal_ && portal_->version() >= 2};
    for (const auto& [id, registration] : registrations_) {
        const auto found = triggers_.find(portalShortcutID(registration.purpose.name));
        // A shortcut without a key is still listed, with an empty trigger, so the caller can tell
        // it from one that is not registered.
        binding.triggers[registration.purpose.name] = found == triggers_.end() ? std::string() : found->second;
    }
    return binding;
}

void DesktopGlobalHotkeys::showDesktopSettings()
{
    if (mode_ == Mode::desktop && portal_ && !kde_) {
        portal_->configure();
    }
}

void DesktopGlobalHotkeys::startPortal()
{
    portal_ = makePortal_();
    if (!portal_) {
        bindThroughKDE();
        return;
    }
    // The callbacks are set before `start`, so that no report from the portal finds them empty.
    portal_->onAvailable = [this](std::uint32_t) { portalAvailable(); };
    portal_->onUnavailable = [this] { portalUnavailable(); };
    portal_->onBound = [this](const PortalGlobalShortcuts::Triggers& triggers) { bound(triggers); };
    portal_->onBindRefused = [this] { bindRefused(); };
    portal_->onTriggersChanged = [this](const PortalGlobalShortcuts::Triggers& triggers) { triggersChanged(triggers); };
    portal_->onActivated = [this](const std::string& shortcutID) { activated(shortcutID); };
    portal_->start();
}

void DesktopGlobalHotkeys::portalAvailable()
{
    // A portal that returns after the person's refusal is ignored, and one that reports again
    // while a binding or session exists does not start a second.
    if (refused_ || mode_ != Mode::grabs) {
        return;
    }
    mode_ = Mode::binding;
    bindAll();
}

void DesktopGlobalHotkeys::scheduleBindAll()
{
    // The flag lets through one request per turn: three registrations in a row lead to a single
    // `bindAll` holding all three.
    if (std::exchange(bindScheduled_, true)) {
        return;
    }
    // Shortcuts registered in one turn (the global one, then the modules') are bound together.
    onLaterTurn(guard_.watcher(), [this] {
        bindScheduled_ = false;
        // The desktop may have been given up between the scheduling and this turn; asking it again
        // would then serve no session.
        if (mode_ != Mode::grabs) {
            bindAll();
        }
    });
}

void DesktopGlobalHotkeys::bindAll()
{
    if (!portal_ && !kde_) {
        return;
    }
    std::vector<PortalGlobalShortcuts::Shortcut> shortcuts;
    sessionIDs_.clear();
    for (const auto& [id, registration] : registrations_) {
        const std::string shortcutID = portalShortcutID(registration.purpose.name);
        // Two registrations under one name share one desktop shortcut. The map is ordered by id,
        // so the lowest id supplies the keys, and `activated` presses that same one.
        if (!sessionIDs_.insert(shortcutID).second) {
            continue;
        }
        shortcuts.push_back({.id = shortcutID,
                             .description = registration.purpose.description,
                             .preferredTrigger = preferredTrigger(registration.keyCode, registration.modifiers)});
    }
    // KDE's service comes first because the portal object may still exist after it has bound no
    // key.
    if (kde_) {
        kde_->bind(std::move(shortcuts));
        return;
    }
    portal_->bind(std::move(shortcuts));
}

void DesktopGlobalHotkeys::bound(const std::map<std::string, std::string>& triggers)
{
    // A portal answer can come after the grabs took over again or KDE's service was chosen; it
    // must not overwrite the present `triggers_`.
    if (mode_ == Mode::grabs || kde_) {
        return;
    }
    triggers_ = triggers;
    // A binding is a key: a session the desktop gave none leaves the shortcuts with the grabs,
    // or with KDE's own service.
    if (desktopHasKey()) {
        leaveToDesktop();
    } else if (mode_ == Mode::desktop) {
        grabAgain(Mode::keyless);
    } else {
        mode_ = Mode::keyless;
        bindThroughKDE();
        // KDE's answer arrives through `desktopTriggersChanged`, which makes its own switch and
        // tells the listener.
        if (kde_) {
            return;
        }
    }
    // Registered while the desktop was asked: bound with the others in a new session.
    for (const auto& [id, registration] : registrations_) {
        if (!sessionIDs_.contains(portalShortcutID(registration.purpose.name))) {
            scheduleBindAll();
            break;
        }
    }
    tellBindingChanged();
}

void DesktopGlobalHotkeys::triggersChanged(const std::map<std::string, std::string>& triggers)
{
    if ((mode_ != Mode::desktop && mode_ != Mode::keyless) || kde_) {
        return;
    }
    desktopTriggersChanged(triggers);
}

void DesktopGlobalHotkeys::desktopTriggersChanged(const std::map<std::string, std::string>& triggers)
{
    // Reported keys are merged, so a shortcut the report leaves out keeps its last known one. An
    // empty trigger records a key taken away.
    for (const auto& [shortcutID, trigger] : triggers) {
        triggers_[shortcutID] = trigger;
    }
    // The person gave the shortcut a key in the desktop's settings, or took it away there.
    if (mode_ == Mode::keyless && desktopHasKey()) {
        leaveToDesktop();
    } else if (mode_ == Mode::desktop && !desktopHasKey()) {
        grabAgain(Mode::keyless);
        // `grabAgain` has already told the listener.
        return;
    }
    tellBindingChanged();
}

void DesktopGlobalHotkeys::bindThroughKDE()
{
    // Called from several fallbacks, this does nothing while the service is in use or where no
    // factory was given.
    if (kde_ || !makeKDEShortcuts_ || !waylandSession_) {
        return;
    }
    kde_ = makeKDEShortcuts_();
    if (!kde_) {
        return;
    }
    // The grabs hold the shortcuts until the service reports a key.
    mode_ = Mode::keyless;
    kde_->onBound = [this](const KGlobalAccelShortcuts::Triggers& triggers) { desktopTriggersChanged(triggers); };
    kde_->onRefused = [this] {
        // Let go once its answer has been handed out.
        onLaterTurn(guard_.watcher(), [this] {
            // Resetting inside the callback would destroy the service object, and this very
            // function, while both are still running.
            kde_.reset();
            backToGrabs();
            tellBindingChanged();
        });
    };
    kde_->onTriggersChanged = [this](const KGlobalAccelShortcuts::Triggers& triggers) {
        desktopTriggersChanged(triggers);
    };
    kde_->onActivated = [this](const std::string& shortcutID) { activated(shortcutID); };
    bindAll();
}

bool DesktopGlobalHotkeys::desktopHasKey() const
{
    // Only ids of the last request count, since `triggers_` can also hold keys of shortcuts that
    // are not in it.
    return std::ranges::any_of(
        triggers_, [this](const auto& entry) { return sessionIDs_.contains(entry.first) && !entry.second.empty(); });
}

void DesktopGlobalHotkeys::leaveToDesktop()
{
    if (mode_ == Mode::desktop) {
        return;
    }
    // The registrations are kept: `activated` finds the pressed id in them, and `grabAgain` needs
    // their keys to take them back.
    mode_ = Mode::desktop;
    for (const auto& [id, registration] : registrations_) {
        grabs_.unregisterHotkey(id);
    }
}

void DesktopGlobalHotkeys::bindRefused()
{
    // Set before the fallback, which reads it to decide whether KDE's service is tried.
    refused_ = true;
    portalUnavailable();
}

void DesktopGlobalHotkeys::portalUnavailable()
{
    if (kde_) {
        return;
    }
    backToGrabs();
    // Unless the person cancelled the desktop's dialog, KDE's own service may bind them.
    if (!refused_) {
        bindThroughKDE();
    }
}

void DesktopGlobalHotkeys::activated(const std::string& shortcutID)
{
    if (mode_ != Mode::desktop || !pressed_) {
        return;
    }
    for (const auto& [id, registration] : registrations_) {
        if (portalShortcutID(registration.purpose.name) == shortcutID) {
            const PressHandler handler = pressed_;
            handler(id);
            // Returning at once also matters because the handler may have changed
            // `registrations_`, which would make the loop's iterator invalid.
            return;
        }
    }
}

void DesktopGlobalHotkeys::backToGrabs()
{
    if (mode_ == Mode::desktop) {
        grabAgain();
        return;
    }
    // The grabs still hold the shortcuts: only the desktop's session is forgotten.
    mode_ = Mode::grabs;
    sessionIDs_.clear();
    triggers_.clear();
}

void DesktopGlobalHotkeys::grabAgain(Mode mode)
{
    // The mode changes first, so that a listener calling `binding` from `tellBindingChanged` sees
    // the new holder.
    mode_ = mode;
    if (mode == Mode::grabs) {
        sessionIDs_.clear();
        triggers_.clear();
    }
    // Losses are collected and reported after the loop, because a handler may register or
    // unregister hotkeys and disturb the iteration. With three shortcuts and one refused, two stay
    // registered and one loss follows the binding change.
    std::vector<std::pair<std::uint32_t, std::int32_t>> refused;
    for (auto registration = registrations_.begin(); registration != registrations_.end();) {
        const auto& [id, shortcut] = *registration;
        const std::int32_t status = grabs_.registerHotkey(shortcut.keyCode, shortcut.modifiers, id, shortcut.purpose);
        if (status == success) {
            ++registration;
            continue;
        }
        refused.emplace_back(id, status);
        registration = registrations_.erase(registration);
    }
    tellBindingChanged();
    for (const auto& [id, status] : refused) {
        if (lost_) {
            const LossHandler handler = lost_;
            handler(id, status);
        }
    }
}

void DesktopGlobalHotkeys::tellBindingChanged()
{
    if (bindingChanged_) {
        const BindingHandler handler = bindingChanged_;
        handler();
    }
}
