#pragma once

#include "TarrowKit/System/GlobalHotkeyBinding.h"

#include <cstdint>
#include <functional>
#include <string>

// The desktop's system-wide shortcut service as `HotkeyController` uses it. Shortcuts are
// known by the controller's ids; key codes and modifier masks are the shell's own
// (`TarrowKeyCodes`; command 0x100, shift 0x200, option 0x800, control 0x1000). Statuses are
// signed: 0 is success, a positive status is the desktop's own refusal (the X error code),
// the negative ones below are ours. A desktop that binds shortcuts itself (the desktop portal)
// takes a registration at once and says later what it assigned (`binding()`). Main thread only.
class GlobalHotkeyRegistrar {
public:
    static constexpr std::int32_t success = 0;
    // The key code names no key this keyboard has (or a modifier it has no bit for).
    static constexpr std::int32_t keyNotOnKeyboard = -1;
    // This process holds the combination already, under another id.
    static constexpr std::int32_t heldUnderAnotherName = -2;
    // There is no display to register with.
    static constexpr std::int32_t noDisplay = -3;

    // What a shortcut is for, for a desktop that binds shortcuts itself and shows them to the
    // person.
    struct Purpose {
        // The caller's name of the shortcut ("toggle", "cycle", "module.<id>"), the same at
        // every start.
        std::string name;
        // What pressing it does, in the person's words ("Show Orvane").
        std::string description;
    };

    // A registered shortcut was pressed.
    using PressHandler = std::function<void(std::uint32_t id)>;
    // A registered shortcut stopped working (the keyboard changed under it); it is no longer
    // registered.
    using LossHandler = std::function<void(std::uint32_t id, std::int32_t status)>;
    // `binding()` changed.
    using BindingHandler = std::function<void()>;

    GlobalHotkeyRegistrar() = default;
    GlobalHotkeyRegistrar(const GlobalHotkeyRegistrar&) = delete;
    GlobalHotkeyRegistrar& operator=(const GlobalHotkeyRegistrar&) = delete;
    virtual ~GlobalHotkeyRegistrar() = default;

    // Starts delivering presses and losses of this registrar's shortcuts.
    virtual std::int32_t installHandlers(PressHandler pressed, LossHandler lost) = 0;
    // Stops delivering them; registrations stay.
    virtual void removeHandlers() = 0;
    virtual std::int32_t registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id,
                                        const Purpose& purpose) = 0;
    // Does nothing for an id that is not registered.
    virtual void unregisterHotkey(std::uint32_t id) = 0;

    // How the shortcuts are bound now; a registrar that only grabs keys keeps the default.
    virtual GlobalHotkeyBinding binding() const { return {}; }
    // Told, on the main thread, after every change of `binding()`; an empty handler stops it.
    virtual void setBindingHandler(BindingHandler changed) { (void)changed; }
    // Asks the desktop to show its own dialog for the shortcuts it binds (when
    // `binding().desktopCanConfigure`); otherwise nothing happens.
    virtual void showDesktopSettings() {}
};
