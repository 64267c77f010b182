#pragma once

#include "Support/Published.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowApp/TarrowPlatform.h"
#include "Wiring/OrvaneWiringOptions.h"
#include "linux/BootTimeClock.h"
#include "linux/desktop/DesktopBrowserOpening.h"
#include "linux/desktop/DesktopGlobalHotkeys.h"
#include "linux/InputActivity.h"
#include "linux/JsonFileModuleStorage.h"
#include "linux/JsonFileUserDefaults.h"
#include "linux/secrets/LibsecretKeychain.h"
#include "linux/LinuxTarrowActivationPolicy.h"
#include "linux/desktop/MutterIdleMonitor.h"
#include "linux/desktop/PortalMotionPreference.h"
#include "linux/qt/QtApplicationActivation.h"
#include "linux/qt/QtNetworkHTTPTransport.h"
#include "linux/qt/QtPanelFirstFrame.h"
#include "linux/qt/QtPlainTextPasteboard.h"
#include "linux/qt/QtTarrowScreens.h"
#include "linux/TerminationSignalHandler.h"
#include "linux/wayland/WaylandConnection.h"
#include "linux/wayland/WaylandDataControlClipboard.h"
#include "linux/wayland/WaylandIdleNotification.h"
#include "linux/wayland/WaylandKeyboardState.h"
#include "linux/desktop/XdgAutostartLoginItem.h"
#include "linux/x11/X11Clipboard.h"
#include "linux/x11/X11DesktopApplications.h"
#include "linux/x11/X11DesktopCompositing.h"
#include "linux/x11/X11GlobalHotkeys.h"
#include "linux/x11/X11KeyboardMapping.h"
#include "linux/x11/X11KeyboardState.h"
#include "linux/x11/X11TarrowPanelWindowFactory.h"
#include "linux/x11/XRandrDisplayIdentities.h"
#include "linux/x11/XcbConnection.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

class KeyboardState;
class Pasteboard;

// The one place the program makes its Linux adapters. Made as the panel shell's platform bundle,
// after the QApplication, on its X display: one xcb connection shared by the global shortcuts,
// the keyboard mapping and the display identities (in a Wayland session the desktop portal binds
// the global shortcuts where it can, `DesktopGlobalHotkeys`); the boot-time clock; Qt's screens;
// X11 panel windows, each with the session's compositor (`makePanelWindowCompositor`); the tray
// through QSystemTrayIcon; the preferences in one JSON file with each module's suite beside it;
// the desktop portal's appearance and motion settings; and SIGTERM and SIGINT quitting through
// the event loop. The application runtime's adapters on the same
// connection and clock follow when the shell asks for its configuration
// (`makeRuntimeAdapters`). Destroyed in reverse order, the connection last and the preferences
// written out. Main thread only.
class LinuxTarrowPlatform final : public TarrowPlatform {
public:
    // What the application's runtime takes from the desktop besides the shell's bundle: the
    // clipboard and keyboard (through the session's Wayland compositor where it tells of copies
    // and input), the applications and compositing of the X display, the browser, activation
    // news, the login item, and the network and the keyring unless a start gives its own.
    struct RuntimeAdapters {
        RuntimeAdapters(XcbConnection& connection, Clock& clock);

        Pasteboard& clipboard();
        KeyboardState& keyboardState();
        Published<std::int64_t>& clipboardChangeCount();

        std::optional<QtNetworkHTTPTransport> transport;
        std::optional<LibsecretKeychain> keychain;
        DesktopBrowserOpening browser;
        // The session's Wayland compositor, where there is one.
        std::unique_ptr<WaylandConnection> wayland;
        std::unique_ptr<WaylandDataControlClipboard> waylandClipboard;
        std::optional<X11Clipboard> x11Clipboard;
        QtPlainTextPasteboard plainTextPasteboard;
        X11KeyboardState keyboard;
        InputActivity inputActivity;
        std::unique_ptr<WaylandIdleNotification> idleNotification;
        std::unique_ptr<MutterIdleMonitor> mutterIdleMonitor;
        std::optional<WaylandKeyboardState> waylandKeyboard;
        X11DesktopApplications applications;
        X11DesktopCompositing compositing;
        QtApplicationActivation activation;
        XdgAutostartLoginItem loginItem = XdgAutostartLoginItem::forThisProgram();
    };

    // Preferences in `defaultsFile` (by default $XDG_CONFIG_HOME/org.orvane.Orvane/defaults.json),
    // module suites beside it. Throws XcbConnection::Error without an X display.
    explicit LinuxTarrowPlatform(std::filesystem::path defaultsFile = JsonFileUserDefaults::standardFile());
    ~LinuxTarrowPlatform() override;

    // The compositor of the panel's X window `window`: in a Wayland session, sway's where sway
    // takes a connection on SWAYSOCK, else Mutter's where Mutter manages the window's X screen,
    // else KWin's where KWin's scripting service is on the session bus; elsewhere (X11) a plain
    // X window manager's.
    static std::unique_ptr<PanelWindowCompositor>
    makePanelWindowCompositor(bool waylandSession, xcb_connection_t* connection, xcb_window_t window);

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

    // The runtime's adapters, made now, on this bundle's connection and clock; the network, and
    // the keyring's items under `keyringService`, only where `options` gives none. The runtime
    // keeps them until after its own parts; the bundle must outlive them.
    std::shared_ptr<RuntimeAdapters> makeRuntimeAdapters(const OrvaneWiringOptions& options,
                                                         const char* keyringService);

private:
    // The session, as its environment tells: read once, for the shortcuts and the panel alike.
    bool waylandSession_;
    // Destroyed last, after every adapter that uses it.
    XcbConnection connection_;
    BootTimeClock clock_;
    TarrowFrameClock frameClock_{clock_};
    QtTarrowScreens screens_;
    X11TarrowPanelWindowFactory panelWindows_{
        waylandSession_, [waylandSession = waylandSession_](xcb_connection_t* connection, xcb_window_t window) {
            return makePanelWindowCompositor(waylandSession, connection, window);
        }};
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
