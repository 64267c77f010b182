#pragma once

#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowApp/TarrowPlatform.h"
#include "linux/BootTimeClock.h"
#include "linux/DesktopGlobalHotkeys.h"
#include "linux/JsonFileModuleStorage.h"
#include "linux/JsonFileUserDefaults.h"
#include "linux/LinuxTarrowActivationPolicy.h"
#include "linux/PortalMotionPreference.h"
#include "linux/QtPanelFirstFrame.h"
#include "linux/QtTarrowScreens.h"
#include "linux/TerminationSignalHandler.h"
#include "linux/X11GlobalHotkeys.h"
#include "linux/X11KeyboardMapping.h"
#include "linux/X11TarrowPanelWindowFactory.h"
#include "linux/XRandrDisplayIdentities.h"
#include "linux/XcbConnection.h"

#include <filesystem>

// The panel application's platform on an X11 desktop: one xcb connection shared by the global
// shortcuts, the keyboard mapping and the display identities (in a Wayland session the
// desktop portal binds the global shortcuts where it can, `DesktopGlobalHotkeys`); the boot-time clock; Qt's
// screens; X11 panel windows; the tray through QSystemTrayIcon; the preferences in one JSON
// file with each module's suite beside it; the desktop portal's appearance and motion
// settings; and SIGTERM and SIGINT quitting through the event loop. Made after the
// QApplication, on its X display; destroyed in reverse order, the connection last and the
// preferences written out. Main thread only.
class LinuxTarrowPlatform final : public TarrowPlatform {
public:
    // Preferences in `defaultsFile` (by default $XDG_CONFIG_HOME/org.orvane.Orvane/defaults.json),
    // module suites beside it. Throws XcbConnection::Error without an X display.
    explicit LinuxTarrowPlatform(std::filesystem::path defaultsFile = JsonFileUserDefaults::standardFile());
    ~LinuxTarrowPlatform() override;

    Clock& clock() override { return clock_; }
    TarrowFrameClock& frameClock() override { return frameClock_; }
    TarrowScreens& screens() override { return screens_; }
    TarrowPanelWindowFactory& panelWindows() override { return panelWindows_; }
    GlobalHotkeyRegistrar& hotkeyRegistrar() override { return desktopHotkeys_; }
    TarrowKeyboardMapping& keyboardMapping() override { return keyboardMapping_; }
    TarrowDisplayIdentities& displayIdentities() override { return displayIdentities_; }
    TarrowActivationPolicy& activationPolicy() override { return activationPolicy_; }
    UserDefaults& userDefaults() override { return defaults_; }
    TarrowModuleStorage::Opener suiteOpener() override;
    std::unique_ptr<TarrowStatusItem> makeStatusItem() override;
    void afterFirstPanelFrame(std::function<void()> work) override { panelFirstFrame_.whenDrawn(std::move(work)); }

    // Where the preferences file went when it could not be read at this start.
    const std::optional<std::filesystem::path>& setAsidePreferencesFile() const { return defaults_.setAsideFile(); }

    // The connection the X11 adapters share, for adapters a host adds.
    XcbConnection& xcbConnection() { return connection_; }

private:
    // First: destroyed last, after every adapter that uses it.
    XcbConnection connection_;
    BootTimeClock clock_;
    TarrowFrameClock frameClock_{clock_};
    QtTarrowScreens screens_;
    X11TarrowPanelWindowFactory panelWindows_;
    X11KeyboardMapping keyboardMapping_{connection_};
    X11GlobalHotkeys hotkeys_{&connection_, &keyboardMapping_};
    DesktopGlobalHotkeys desktopHotkeys_;
    XRandrDisplayIdentities displayIdentities_{connection_};
    LinuxTarrowActivationPolicy activationPolicy_;
    JsonFileUserDefaults defaults_;
    JsonFileModuleStorage suites_;
    PortalMotionPreference desktopSettings_;
    TerminationSignalHandler termination_;
    QtPanelFirstFrame panelFirstFrame_;
};
