// The panel shell as a whole program: a placeholder home view, the tray item and the global
// shortcut, on the X display it is started on; its gear opens the shell's built-in settings.
// TARROW_DEMO_SETTINGS=sections adds two settings sections of its own and hides two rows.
// OPENTARROW_SMOKE_TEST=1 and OPENTARROW_UI_SMOKE_TEST=1 run its launch self-checks.
// Preferences go to the standard file under $XDG_CONFIG_HOME, or to the file
// $TARROW_DEMO_DEFAULTS names.

#include "DemoSettings.h"
#include "TarrowApp/TarrowApp.h"
#include "Wiring/LinuxTarrowPlatform.h"

#include <QLabel>

namespace {

std::unique_ptr<QWidget> placeholderHome()
{
    auto label = std::make_unique<QLabel>("Shell demo: press Ctrl+Alt+Space to compact");
    label->setObjectName("tarrow-shell-demo.home");
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(420, 120);
    label->setStyleSheet("color: white; background: rgb(60, 60, 66); border-radius: 8px; font-size: 15px;");
    return label;
}

std::unique_ptr<TarrowPlatform> makePlatform()
{
    const QByteArray file = qgetenv("TARROW_DEMO_DEFAULTS");
    if (file.isEmpty()) {
        return std::make_unique<LinuxTarrowPlatform>();
    }
    return std::make_unique<LinuxTarrowPlatform>(std::filesystem::path(file.toStdString()));
}

TarrowConfiguration demoConfiguration(TarrowPlatform&)
{
    TarrowConfiguration configuration;
    configuration.setHome(&placeholderHome);
    if (qgetenv("TARROW_DEMO_SETTINGS") == "sections") {
        addDemoSettingsSections(configuration);
    }
    return configuration;
}

} // namespace

int main(int argc, char* argv[])
{
    return TarrowApp::main(argc, argv, TarrowApp::MakeConfiguration(&demoConfiguration), &makePlatform);
}
