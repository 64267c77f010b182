/*
 * Takes the process from its arguments to its exit status. The entry points differ only in how
 * they wrap what they are given into a callable that makes the host; a shared routine then makes
 * the application object if there is none, the platform and the delegate, and runs the event loop.
 * The order of steps carries the lifetimes: the preferences, keyboard mapping and suite opener are
 * installed before the host is made, and the delegate is destroyed before the pending events are
 * drained and the platform goes.
 */
#include "TarrowApp/TarrowApp.h"

#include "TarrowApp/AppDelegate.h"
#include "TarrowApp/DefaultTarrow.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/Modules/TarrowModuleRegistry.h"
#include "TarrowKit/App/TarrowActivationPolicy.h"
#include "TarrowKit/App/TarrowFilePicker.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/System/TarrowKeyboardMapping.h"
#include "Support/StartupTrace.h"

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace {

void requireMainThread()
{
    // The instance is tested first, because without an application object there is no thread to
    // compare with.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qFatal("The panel application must be started on the main thread, after its application object.");
    }
}

// The panel's window: the visible top-level widget named "opentarrow.panel", else any so named.
QWindow* panelWindow()
{
    QWidget* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The first match is kept until a visible one turns up: of a hidden, a visible and another
        // hidden widget with this name, the second wins.
        if (widget->objectName() == "opentarrow.panel" && (!found || widget->isVisible())) {
            found = widget;
        }
    }
    // windowHandle() is null while a widget has no native window, so null can come back even when
    // a widget was found.
    return found ? found->windowHandle() : nullptr;
}

int run(int argc, char* argv[], const TarrowApp::MakeHost& makeHost, const TarrowPlatform::Factory& makePlatform,
        TarrowAreaViews areaViews)
{
    // An entry point may have made the application already, to settle its arguments first.
    std::optional<QApplication> ownApplication;
    // The cast also yields null when there is no instance at all. An application made here sits in
    // the outermost scope and so outlasts the platform and the delegate.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ownApplication.emplace(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    std::unique_ptr<TarrowPlatform> platform = [&makePlatform] {
        const StartupTrace::Step step("platform");
        return makePlatform();
    }();
    int status = 0;
    {
        // The inner scope ends as soon as exec() returns, which destroys the delegate while the
        // platform it was built on still exists.
        std::unique_ptr<AppDelegate> delegate = TarrowApp::launch(*platform, makeHost, std::move(areaViews));
        StartupTrace::mark("event loop");
        status = QApplication::exec();
    }
    // Transitions and waits still in flight were cancelled with the shell; they end on the
    // event loop's next turns, before the bundle's clocks and windows go.
    for (int round = 0; round < 10; ++round) {
        // Work resumed in one round may post more for the next, so a single pass could leave some
        // behind. The fixed count keeps work that posts itself again from holding up the exit
        // forever.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The bundle's stores go with it; nothing may open a suite afterwards.
    TarrowModuleStorage::install({});
    platform.reset();
    return status;
}

} // namespace

std::unique_ptr<AppDelegate> TarrowApp::launch(TarrowPlatform& platform, const MakeHost& makeHost,
                                               TarrowAreaViews areaViews)
{
    requireMainThread();
    const StartupTrace::Step step("shell");
    TarrowPreferenceStorage::install(platform.userDefaults());
    TarrowKeyboardMapping::install(platform.keyboardMapping());
    TarrowModuleStorage::install(platform.suiteOpener());
    platform.activationPolicy().setPolicy(TarrowActivationPolicy::Policy::accessory);
    // Runs after the three installs above, so a configuration can read preferences or open a suite
    // while it is being made.
    const TarrowHostConfiguration host = [&] {
        const StartupTrace::Step hostStep("runtime");
        return makeHost(platform);
    }();
    auto delegate = std::make_unique<AppDelegate>(host, platform, makeDefaultTarrow(platform, std::move(areaViews)));
    // A function is handed over, not a window, so the window is looked up anew each time it is
    // asked for. It is set before launching finishes, so that it is in place for whatever the
    // launch starts.
    delegate->moduleHost().registry()->filePicker()->setPanelWindowProvider(&panelWindow);
    delegate->applicationDidFinishLaunching();
    return delegate;
}

int TarrowApp::main(int argc, char* argv[], TarrowHostConfiguration host, const TarrowPlatform::Factory& makePlatform,
                    TarrowAreaViews areaViews)
{
    return run(
        argc, argv, [host = std::move(host)](TarrowPlatform&) { return host; }, makePlatform, std::move(areaViews));
}

int TarrowApp::main(int argc, char* argv[], TarrowConfiguration configuration,
                    const TarrowPlatform::Factory& makePlatform, TarrowAreaViews areaViews)
{
    return run(
        argc, argv,
        [configuration = std::move(configuration)](TarrowPlatform&) {
            return TarrowHostConfiguration::singleModule(configuration);
        },
        makePlatform, std::move(areaViews));
}

int TarrowApp::main(int argc, char* argv[], MakeConfiguration makeConfiguration,
                    const TarrowPlatform::Factory& makePlatform, TarrowAreaViews areaViews)
{
    return run(
        argc, argv,
        [makeConfiguration = std::move(makeConfiguration)](TarrowPlatform& platform) {
            // Runs inside launch(), not here in main(), because the platform does not exist until
            // then.
            return TarrowHostConfiguration::singleModule(makeConfiguration(platform));
        },
        makePlatform, std::move(areaViews));
}

int TarrowApp::main(int argc, char* argv[], TarrowViewBuilder home, const TarrowPlatform::Factory& makePlatform,
                    TarrowAreaViews areaViews)
{
    return run(
        argc, argv,
        [home = std::move(home)](TarrowPlatform&) {
            TarrowConfiguration configuration;
            // The captured builder is const inside this lambda, so it is copied; the local
            // configuration can be moved on.
            configuration.setHome(home);
            return TarrowHostConfiguration::singleModule(std::move(configuration));
        },
        makePlatform, std::move(areaViews));
}
