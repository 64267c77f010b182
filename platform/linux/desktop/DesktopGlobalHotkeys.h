#pragma once

#include "Support/LifetimeGuard.h"
#include "TarrowKit/System/GlobalHotkeyRegistrar.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class KGlobalAccelShortcuts;
class PortalGlobalShortcuts;

// The system-wide shortcuts of a desktop session: the X key grabs, or, in a Wayland session
// whose desktop portal binds global shortcuts (GlobalShortcuts: KDE Plasma, GNOME 48 and later),
// the desktop. In an X11 session only the grabs are used and the portal is never asked. In a
// Wayland session the grabs hold the shortcuts from the start (they work while an X11 app has
// the focus) and the portal is asked on the next turn; once the desktop has bound them all
// (the person may have confirmed or changed them in its dialog), the grabs are let go and the
// desktop's activations press them. Every registered shortcut goes the same way, the global
// one and any module or cycle shortcut, in one session. The keys registered are the portal's
// preferred trigger; what the desktop assigned is `binding().triggers`. A later registration
// under a name the session lacks binds them all again in a new session. When the person
// cancels the desktop's dialog the grabs stay for this run; when the portal leaves the bus,
// the shortcuts are grabbed again (one that cannot be is reported lost). Where the portal binds
// no key (none there, or it gave none: Debian 12's KDE), KDE's own shortcut service binds them
// if the session has it (`KGlobalAccelShortcuts`), as KDE programs bind theirs. Main thread only.
class DesktopGlobalHotkeys final : public GlobalHotkeyRegistrar {
public:
    using MakePortal = std::function<std::unique_ptr<PortalGlobalShortcuts>()>;
    using MakeKDEShortcuts = std::function<std::unique_ptr<KGlobalAccelShortcuts>()>;

    // `grabs` must outlive this object. `makePortal` runs on the next turn, and only in a
    // Wayland session; `makeKDEShortcuts` once the portal has bound no key.
    DesktopGlobalHotkeys(GlobalHotkeyRegistrar& grabs, bool waylandSession, MakePortal makePortal,
                         MakeKDEShortcuts makeKDEShortcuts = {});
    ~DesktopGlobalHotkeys() override;

    // The portal's id of a shortcut name: "toggle-panel" for "toggle", "cycle-modules" for
    // "cycle", "module-" and the id for "module." and an id; other names as they are.
    static std::string portalShortcutID(const std::string& name);
    // The shortcut as the desktop's shortcut triggers are written, modifiers first: Command (Ctrl) is
    // CTRL, Option (Alt) ALT, Shift SHIFT, Control (Super) LOGO, and the key its xkb keysym
    // name ("CTRL+ALT+space"); empty for a key code outside the shell's keys.
    static std::string preferredTrigger(std::uint32_t keyCode, std::uint32_t modifiers);

    std::int32_t installHandlers(PressHandler pressed, LossHandler lost) override;
    void removeHandlers() override;
    std::int32_t registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id,
                                const Purpose& purpose) override;
    void unregisterHotkey(std::uint32_t id) override;
    GlobalHotkeyBinding binding() const override;
    void setBindingHandler(BindingHandler changed) override { bindingChanged_ = std::move(changed); }
    void showDesktopSettings() override;

private:
    enum class Mode {
        // The grabs hold the shortcuts.
        grabs,
        // The grabs hold them while the desktop is asked to bind them.
        binding,
        // The desktop binds them.
        desktop,
        // The desktop's session holds them without a key (it bound none, or took it back): the
        // grabs hold them until the desktop reports one.
        keyless,
    };
    struct Registration {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        Purpose purpose;
    };

    void startPortal();
    void portalAvailable();
    void bindAll();
    void scheduleBindAll();
    void bound(const std::map<std::string, std::string>& triggers);
    void triggersChanged(const std::map<std::string, std::string>& triggers);
    void bindRefused();
    void portalUnavailable();
    void activated(const std::string& shortcutID);
    // Back to the grabs, in `mode` (grabs, or keyless keeping the desktop's session): each
    // shortcut is grabbed again; one that cannot be is reported lost.
    void grabAgain(Mode mode = Mode::grabs);
    // The desktop no longer binds the shortcuts: the grabs hold them, grabbed again if they had
    // let go.
    void backToGrabs();
    // Whether the desktop gave any shortcut of the session a key.
    bool desktopHasKey() const;
    // The desktop now holds the shortcuts: the grabs let go.
    void leaveToDesktop();
    // Asks KDE's shortcut service, once, where the portal bound no key.
    void bindThroughKDE();
    // The keys the desktop (the portal or KDE's service) now gives the shortcuts.
    void desktopTriggersChanged(const std::map<std::string, std::string>& triggers);
    void tellBindingChanged();

    GlobalHotkeyRegistrar& grabs_;
    bool waylandSession_ = false;
    MakePortal makePortal_;
    std::unique_ptr<PortalGlobalShortcuts> portal_;
    MakeKDEShortcuts makeKDEShortcuts_;
    // KDE's service, once asked; while it binds the shortcuts the portal's session is ignored.
    std::unique_ptr<KGlobalAccelShortcuts> kde_;
    Mode mode_ = Mode::grabs;
    // The person cancelled the desktop's dialog: the grabs stay for this run.
    bool refused_ = false;
    bool bindScheduled_ = false;
    std::map<std::uint32_t, Registration> registrations_;
    // The shortcut ids the current session was asked to bind.
    std::set<std::string> sessionIDs_;
    // The desktop's keys by shortcut id.
    std::map<std::string, std::string> triggers_;
    PressHandler pressed_;
    LossHandler lost_;
    bool handlersInstalled_ = false;
    BindingHandler bindingChanged_;
    // Work posted to a later turn runs only while this object lives.
    LifetimeGuard guard_;
};
