#pragma once

#include "TarrowKit/System/GlobalHotkeyRegistrar.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

// The process's system-wide shortcuts, each known by a name the caller chooses ("toggle",
// "module.<id>", "cycle"). A press runs the name's handler on the main thread, whichever
// application is in front. Statuses are the registrar's, 0 on success. Registering a name
// again replaces its shortcut only once the new one is held, so a refused combination leaves
// the old one working. Every attempt that reaches the registrar uses up one id. Where the
// desktop binds the shortcuts itself (`binding()`), a registration is taken at once and the
// description says what it is for in the desktop's dialog. Main thread only; the registrar
// must outlive the controller.
class HotkeyController {
public:
    using Handler = std::function<void()>;

    explicit HotkeyController(GlobalHotkeyRegistrar& registrar);
    ~HotkeyController();
    HotkeyController(const HotkeyController&) = delete;
    HotkeyController& operator=(const HotkeyController&) = delete;

    // (`register` is a C++ keyword.)
    std::int32_t registerHotkey(const std::string& name, std::uint32_t keyCode, std::uint32_t modifiers,
                                Handler handler, const std::string& description = {});
    void unregister(const std::string& name);
    void unregisterAll();

    // Called on the main thread when a registered shortcut stops working (a keyboard change
    // took its key away, or the desktop refused it again); the name is no longer registered.
    std::function<void(const std::string& name, std::int32_t status)> onRegistrationLost;

    // How the shortcuts are bound now, the registrar's.
    GlobalHotkeyBinding binding() const { return registrar_.binding(); }
    // Called on the main thread after every change of `binding()`.
    std::function<void()> onBindingChanged;
    // Asks the desktop to show its dialog for the shortcuts it binds.
    void showDesktopSettings() { registrar_.showDesktopSettings(); }

private:
    struct Registration {
        std::uint32_t id = 0;
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        Handler handler;
    };

    std::int32_t installHandlersIfNeeded();
    std::uint32_t takeID();
    void dispatch(std::uint32_t id);
    void runHandler(std::uint32_t id);
    void registrationLost(std::uint32_t id, std::int32_t status);

    GlobalHotkeyRegistrar& registrar_;
    std::map<std::string, Registration> registrations_;
    std::map<std::uint32_t, Handler> handlersByID_;
    bool handlersInstalled_ = false;
    std::uint32_t nextID_ = 1;
    // Presses posted from another thread run only while the controller lives.
    std::shared_ptr<HotkeyController*> alive_ = std::make_shared<HotkeyController*>(this);
};
