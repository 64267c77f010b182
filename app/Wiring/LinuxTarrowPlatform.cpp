#include "Wiring/LinuxTarrowPlatform.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "linux/DesktopEntryIndex.h"
#include "linux/qt/QtSystemTrayStatusItem.h"
#include "linux/desktop/DesktopSession.h"
#include "linux/desktop/KGlobalAccelShortcuts.h"
#include "linux/desktop/KWinPanelCompositor.h"
#include "linux/desktop/KWinScripts.h"
#include "linux/desktop/PortalGlobalShortcuts.h"
#include "linux/desktop/SwayCommands.h"
#include "linux/desktop/SwayPanelCompositor.h"
#include "linux/x11/MutterPanelCompositor.h"
#include "linux/x11/X11PanelCompositor.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QProcessEnvironment>

namespace {

// The portal's global shortcuts on a D-Bus connection of their own: the host registration must
// be the first portal call of its connection. The program is known by its desktop entry.
std::unique_ptr<PortalGlobalShortcuts> makeShortcutsPortal()
{
    return std::make_unique<PortalGlobalShortcuts>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("orvane-global-shortcuts")),
        QGuiApplication::desktopFileName());
}

} // namespace

LinuxTarrowPlatform::LinuxTarrowPlatform(std::filesystem::path defaultsFile)
    : waylandSession_(DesktopSession::isWayland(QProcessEnvironment::systemEnvironment())),
      desktopHotkeys_(hotkeys_, waylandSession_, makeShortcutsPortal,
                      [] { return KGlobalAccelShortcuts::connect(QDBusConnection::sessionBus()); }),
      defaults_(defaultsFile), suites_(defaultsFile.parent_path()),
      desktopSettings_(TarrowMotionPreference::shared(), TarrowSystemAppearance::shared())
{
}

LinuxTarrowPlatform::~LinuxTarrowPlatform()
{
    suites_.flush();
    defaults_.flush();
}

std::unique_ptr<PanelWindowCompositor>
LinuxTarrowPlatform::makePanelWindowCompositor(bool waylandSession, xcb_connection_t* connection, xcb_window_t window)
{
    auto x11 = std::make_unique<X11PanelCompositor>(connection, window, waylandSession);
    if (!waylandSession) {
        return x11;
    }
    if (std::unique_ptr<SwayCommands> sway = SwayCommands::connectFromEnvironment()) {
        return std::make_unique<SwayPanelCompositor>(std::move(sway), window, std::move(x11));
    }
    if (MutterPanelCompositor::managesWindow(connection, window)) {
        return std::make_unique<MutterPanelCompositor>(connection, window, std::move(x11));
    }
    if (KWinScripts::isServiceRunning()) {
        return std::make_unique<KWinPanelCompositor>(window, std::move(x11));
    }
    return x11;
}

TarrowModuleStorage::Opener LinuxTarrowPlatform::suiteOpener()
{
    return [this](const std::string& suiteName) { return suites_.open(suiteName); };
}

std::unique_ptr<TarrowStatusItem> LinuxTarrowPlatform::makeStatusItem()
{
    return std::make_unique<QtSystemTrayStatusItem>();
}

std::shared_ptr<LinuxTarrowPlatform::RuntimeAdapters>
LinuxTarrowPlatform::makeRuntimeAdapters(const OrvaneWiringOptions& options, const char* keyringService)
{
    auto adapters = std::make_shared<RuntimeAdapters>(connection_, clock_);
    if (!options.transport) {
        adapters->transport.emplace();
    }
    if (!options.keychain) {
        adapters->keychain.emplace(keyringService, clock_);
    }
    return adapters;
}

LinuxTarrowPlatform::RuntimeAdapters::RuntimeAdapters(XcbConnection& connection, Clock& clock)
    : wayland(WaylandConnection::connectToSession()),
      waylandClipboard(wayland ? WaylandDataControlClipboard::create(*wayland, clock) : nullptr),
      keyboard(connection, clock), inputActivity(clock),
      applications(connection, DesktopEntryIndex::fromEnvironment(clock)), compositing(connection)
{
    // In a Wayland session XWayland sees the keys only while an X window has the focus:
    // the compositor's idle notifications (GNOME's idle monitor, which offers none) tell
    // of the person's input elsewhere.
    if (wayland) {
        idleNotification = WaylandIdleNotification::create(*wayland, inputActivity);
        if (!idleNotification) {
            mutterIdleMonitor = std::make_unique<MutterIdleMonitor>(inputActivity);
        }
        waylandKeyboard.emplace(keyboard, inputActivity);
    }
    // Where the compositor tells of every copy, the copies of X windows included (XWayland
    // hands them on), the X clipboard is not watched as well: no copy counts twice.
    if (!waylandClipboard) {
        x11Clipboard.emplace(connection, clock);
    }
    // A login entry an earlier version wrote is brought up to what this one writes.
    loginItem.rewriteEarlierEntry();
}

Pasteboard& LinuxTarrowPlatform::RuntimeAdapters::clipboard()
{
    return waylandClipboard ? static_cast<Pasteboard&>(*waylandClipboard) : *x11Clipboard;
}

KeyboardState& LinuxTarrowPlatform::RuntimeAdapters::keyboardState()
{
    return waylandKeyboard ? static_cast<KeyboardState&>(*waylandKeyboard) : keyboard;
}

Published<std::int64_t>& LinuxTarrowPlatform::RuntimeAdapters::clipboardChangeCount()
{
    return waylandClipboard ? waylandClipboard->publishedChangeCount : x11Clipboard->publishedChangeCount;
}
