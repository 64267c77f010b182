#pragma once

#include "TarrowKit/App/Modules/TarrowModuleStorage.h"

#include <functional>
#include <memory>

class Clock;
class GlobalHotkeyRegistrar;
class TarrowActivationPolicy;
class TarrowDisplayIdentities;
class TarrowFrameClock;
class TarrowKeyboardMapping;
class TarrowPanelWindowFactory;
class TarrowScreens;
class TarrowStatusItem;
class UserDefaults;

// What a panel application takes from the desktop it runs on, made once per process right
// after the application object: the clocks, screens, panel windows, global shortcuts, keyboard
// mapping, display identities, status item, activation policy, the module suites' stores and
// the process's one UserDefaults. A platform bundle also reads the desktop's appearance and
// reduced-motion settings into the shell for as long as it lives. Everything it hands out lives
// as long as the bundle; the entry destroys the bundle after the shell. Main thread only.
class TarrowPlatform {
public:
    using Factory = std::function<std::unique_ptr<TarrowPlatform>()>;

    virtual ~TarrowPlatform() = default;

    virtual Clock& clock() = 0;
    virtual TarrowFrameClock& frameClock() = 0;
    virtual TarrowScreens& screens() = 0;
    virtual TarrowPanelWindowFactory& panelWindows() = 0;
    virtual GlobalHotkeyRegistrar& hotkeyRegistrar() = 0;
    virtual TarrowKeyboardMapping& keyboardMapping() = 0;
    virtual TarrowDisplayIdentities& displayIdentities() = 0;
    virtual TarrowActivationPolicy& activationPolicy() = 0;
    // The process's one preferences store, shared by the shell and the host.
    virtual UserDefaults& userDefaults() = 0;
    // Opens a module's own defaults suite; the bundle keeps the stores it opens.
    virtual TarrowModuleStorage::Opener suiteOpener() = 0;
    // A new item in the desktop's status area, not yet shown.
    virtual std::unique_ptr<TarrowStatusItem> makeStatusItem() = 0;
    // Runs work the panel's first appearance need not wait for once the panel has been drawn
    // for the first time; at once on a platform that cannot tell.
    virtual void afterFirstPanelFrame(std::function<void()> work) { work(); }
};
