/*
 * Assembles the app's runtime from the platform's shared services and a set of Linux adapters made
 * here. makeRuntime takes the transport, keychain and request channel from the options where given
 * and fills the gaps with its own, then passes everything on in one environment. The window and
 * timer factories in that environment run later and reach back into the adapters, so the runtime
 * must hold both together. makeConfiguration wraps such a runtime for the app's start.
 */
#include "Wiring/OrvaneWiring.h"

#include "App/AppBootstrap.h"
#include "App/AppRuntime.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "Views/Settings/OrvaneSettingsWindowController.h"
#include "linux/ChangeDrivenTimer.h"
#include "linux/DesktopBrowserOpening.h"
#include "linux/DesktopEntryIndex.h"
#include "linux/LibsecretKeychain.h"
#include "linux/LinuxTarrowPlatform.h"
#include "linux/QtNetworkHTTPTransport.h"
#include "linux/X11Clipboard.h"
#include "linux/X11DesktopApplications.h"
#include "linux/X11DesktopCompositing.h"
#include "linux/X11KeyboardState.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

namespace {

// Requests from outside never arrive: a start that does not own the request channel.
class NoServicesRequests final : public ServicesRequestChannel {
public:
    // The handler is dropped, so nothing can call it through this channel.
    void install(Handler) override {}
};

// The adapters made for the runtime alone; the runtime keeps them until after its own parts.
struct LinuxRuntimeAdapters {
    LinuxRuntimeAdapters(XcbConnection& connection, Clock& clock)
        : clipboard(connection, clock)
        , keyboard(connection, clock)
        , applications(connection, DesktopEntryIndex::fromEnvironment(clock))
        , compositing(connection)
    {
    }

    // These two stay empty when the options bring their own, so no second transport or keychain is
    // constructed beside the caller's.
    std::optional<QtNetworkHTTPTransport> transport;
    std::optional<LibsecretKeychain> keychain;
    DesktopBrowserOpening browser;
    NoServicesRequests noServicesRequests;
    X11Clipboard clipboard;
    X11KeyboardState keyboard;
    X11DesktopApplications applications;
    X11DesktopCompositing compositing;
};

} // namespace

TarrowConfiguration OrvaneWiring::makeConfiguration(LinuxTarrowPlatform& platform, OrvaneWiringOptions options)
{
    return AppBootstrap::makeConfiguration(makeRuntime(platform, std::move(options)));
}

std::shared_ptr<AppRuntime> OrvaneWiring::makeRuntime(LinuxTarrowPlatform& platform, OrvaneWiringOptions options)
{
    Clock& clock = platform.clock();
    UserDefaults& defaults = platform.userDefaults();
    // On the heap and shared, so the addresses taken below stay valid after this function returns.
    auto adapters = std::make_shared<LinuxRuntimeAdapters>(platform.xcbConnection(), clock);
    if (!options.transport) {
        // emplace returns a reference to the object inside the optional, so the pointer stored in
        // the options refers to a member of adapters. The keychain below works the same way.
        options.transport = &adapters->transport.emplace();
    }
    if (!options.keychain) {
        options.keychain = &adapters->keychain.emplace(AppRuntime::keychainService);
    }
    if (!options.servicesChannel) {
        options.servicesChannel = &adapters->noServicesRequests;
    }

    // The factories capture this plain pointer, which does not keep the adapters alive. The
    // environment's adapters field does that, so it must stay set for as long as a factory can be
    // called. The clock and defaults are captured by reference and belong to the platform, which
    // must outlive the runtime.
    LinuxRuntimeAdapters* ports = adapters.get();
    AppRuntimeEnvironment environment{
        .defaults = defaults,
        .clock = clock,
        .transport = *options.transport,
        .keychain = *options.keychain,
        .browser = ports->browser,
        .servicesChannel = *options.servicesChannel,
        .pasteboard = ports->clipboard,
        .keyboard = ports->keyboard,
        .applications = ports->applications,
        .makeTimer = [ports, &clock] {
            // The timer takes its change count from the same clipboard object the runtime gets as
            // its pasteboard, so both follow one source.
            return std::make_unique<ChangeDrivenTimer>(clock, ports->clipboard.publishedChangeCount);
        },
        .screens = platform.screens(),
        .displayIdentities = platform.displayIdentities(),
        .makeSettingsWindow =
            [&defaults](AppRuntime& runtime, AppState&) -> std::unique_ptr<SettingsWindowPresenting> {
            // The settings window's "Quit Orvane" does what the tray's "Quit" does.
            return std::make_unique<OrvaneSettingsWindowController>(
                runtime.preferences(), runtime.aiConfiguration(), defaults, TarrowSystemAppearance::shared(),
                [] { QCoreApplication::quit(); });
        },
        .makeOnboardingWindow =
            [ports](AppRuntime& runtime, AppState&) -> std::unique_ptr<OnboardingWindowPresenting> {
            return std::make_unique<OnboardingWindowController>(runtime.preferences(), runtime.aiConfiguration(),
                                                                ports->compositing);
        },
        .adapters = adapters,
    };
    return std::make_shared<AppRuntime>(std::move(environment));
}
