#include "linux/LinuxTarrowPlatform.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "linux/PortalGlobalShortcuts.h"
#include "linux/QtSystemTrayStatusItem.h"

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
    : desktopHotkeys_(hotkeys_, DesktopGlobalHotkeys::isWaylandSession(QProcessEnvironment::systemEnvironment()),
                      makeShortcutsPortal),
      defaults_(defaultsFile), suites_(defaultsFile.parent_path()),
      desktopSettings_(TarrowMotionPreference::shared(), TarrowSystemAppearance::shared())
{
}

LinuxTarrowPlatform::~LinuxTarrowPlatform()
{
    suites_.flush();
    defaults_.flush();
}

TarrowModuleStorage::Opener LinuxTarrowPlatform::suiteOpener()
{
    return [this](const std::string& suiteName) { return suites_.open(suiteName); };
}

std::unique_ptr<TarrowStatusItem> LinuxTarrowPlatform::makeStatusItem()
{
    return std::make_unique<QtSystemTrayStatusItem>();
}
