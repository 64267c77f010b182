/*
 * Builds the application's runtime on the Linux platform bundle and wraps it in the configuration
 * the shell runs. `main` gives the shell two functions: one makes the bundle, the other turns that
 * bundle and the start's options into a configuration. On that path the bundle first makes the
 * adapters, then `runtimeOn` puts them where the options leave a gap and builds the runtime's
 * environment from both. `RuntimeParts` holds what the environment's functions point into, and the
 * environment holds `RuntimeParts`. `makeConfiguration` then wraps the panel's hooks so that
 * memory is given back once the panel has settled away.
 */
#include "Wiring/OrvaneWiring.h"

#include "App/AppBootstrap.h"
#include "App/AppRuntime.h"
#include "Services/OrvaneVersion.h"
#include "App/OrvaneWebsite.h"
#include "App/SettingsWindowMaker.h"
#include "Ports/SoftwareUpdateUserDriver.h"
#include "TarrowApp/TarrowApp.h"
#include "Views/Markdown/OrvaneMarkdownView.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "Views/OrvaneViewContext.h"
#include "Views/Updates/UpdateDialog.h"
#include "Wiring/LinuxTarrowPlatform.h"
#include "linux/CompactHeapRelease.h"
#include "linux/IdleThreadPool.h"
#include "linux/updates/AppcastSoftwareUpdater.h"
#include "linux/ChangeDrivenTimer.h"
#include "linux/HTTPAnalyticsClient.h"
#include "linux/x11/X11PaintTransfer.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

namespace {

// Requests from outside never arrive: a start that does not own the request channel.
class NoServicesRequests final : public ServicesRequestChannel {
public:
    // The handler is dropped here, so the runtime can install one as on a listening channel and it
    // is never called.
    void install(Handler) override {}
};

// The update window, made when a check the person asked for first needs it.
class LazyUpdateDialog final : public SoftwareUpdateUserDriver {
public:
    void showUpdateFound(const AppUpdate& update, std::function<void()> download) override
    {
        dialog().showUpdateFound(update, std::move(download));
    }
    // Each report goes through `dialog()`, so whichever comes first makes the window and no order
    // of calls is needed here.
    void showDownloadProgress(std::int64_t receivedBytes, std::int64_t expectedBytes) override
    {
        dialog().showDownloadProgress(receivedBytes, expectedBytes);
    }
    void showDownloadVerified(const std::filesystem::path& file) override { dialog().showDownloadVerified(file); }
    void showUpToDate() override { dialog().showUpToDate(); }
    void showFailure(const std::string& message) override { dialog().showFailure(message); }

private:
    // Makes the window at the first call and returns that same one afterwards. It is never reset,
    // so a later check reuses the window of an earlier one.
    UpdateDialog& dialog()
    {
        if (!dialog_) {
            dialog_ = std::make_unique<UpdateDialog>();
        }
        return *dialog_;
    }

    // Null until the first report, so making `RuntimeParts` makes no window.
    std::unique_ptr<UpdateDialog> dialog_;
};

// The feed and key a start names, else those the build was configured with.
UpdateConfiguration updateConfiguration(const OrvaneWiringOptions& options)
{
    // Feed and key are replaced independently: a start that names a feed but no key keeps the
    // build's key, and the other way round.
    UpdateConfiguration configuration = UpdateConfiguration::buildSettings();
    if (!options.updateFeedURL.isEmpty()) {
        // The encoded form is plain ASCII: an "é" in the path goes out as "%C3%A9".
        configuration.feedURL = options.updateFeedURL.toString(QUrl::FullyEncoded).toStdString();
    }
    if (!options.updatePublicKey.empty()) {
        configuration.publicKey = options.updatePublicKey;
    }
    return configuration;
}

// The web site a start names, else the one the build was configured with.
std::string websiteURL(const OrvaneWiringOptions& options)
{
    return options.websiteURL.isEmpty() ? std::string(ORVANE_WEBSITE_URL)
                                        : options.websiteURL.toString(QUrl::FullyEncoded).toStdString();
}

using LinuxRuntimeAdapters = LinuxTarrowPlatform::RuntimeAdapters;

// What the runtime keeps besides its Linux adapters, until after its own parts.
struct RuntimeParts {
    // Declared first, so destroyed last: the update window goes while the adapters still stand.
    std::shared_ptr<LinuxRuntimeAdapters> adapters;
    NoServicesRequests noServicesRequests;
    LazyUpdateDialog updateDialog;
};

// The runtime on `adapters`, which it keeps until after its own parts.
std::shared_ptr<AppRuntime> runtimeOn(LinuxTarrowPlatform& platform, OrvaneWiringOptions options,
                                      std::shared_ptr<LinuxRuntimeAdapters> adapters);

} // namespace

TarrowConfiguration OrvaneWiring::makeConfiguration(LinuxTarrowPlatform& platform, OrvaneWiringOptions options)
{
    // These must be the options `runtimeOn` gets as well: it takes the transport and the keychain
    // from the adapters exactly where the options have none, which is where they are made here.
    auto adapters = platform.makeRuntimeAdapters(options, AppRuntime::keychainService);
    // Taken before `adapters` is moved from. It is weak because the hooks below share the release:
    // a strong pointer would keep the adapters for as long as any hook lives.
    const std::weak_ptr<LinuxRuntimeAdapters> ports = adapters;
    TarrowConfiguration configuration =
        AppBootstrap::makeConfiguration(runtimeOn(platform, std::move(options), std::move(adapters)));
    // The pool's threads and the network thread end, and finished texts give back the glyphs
    // they shaped while streaming, before the trim, so that what they held is free by then.
    auto release = std::make_shared<CompactHeapRelease>(platform.clock(), [ports] {
        OrvaneMarkdownView::releaseShapedGlyphsOfEveryView();
        endIdlePoolThreads();
        // Two cases skip this: the adapters are already gone, or the start gave its own transport,
        // so that `transport` here is empty and the given one is left alone.
        if (const auto adapters = ports.lock(); adapters && adapters->transport) {
            adapters->transport->closeIdleConnections();
        }
        // Like the steps above, this has to come before the trim, which can give back only pages
        // already free.
        releasePaintTransferBuffers();
        CompactHeapRelease::trimFreePages();
    });
    // Wraps a hook so that it runs first and the release hears of the settled panel after it. An
    // empty hook is skipped, since calling an empty `std::function` throws.
    const auto settledAway = [release](std::function<void()> hook) {
        return [release, hook = std::move(hook)] {
            if (hook) {
                hook();
            }
            release->panelSettledAway();
        };
    };
    // The old hook is moved into the wrapper before the wrapper is assigned to the same field, so
    // it is kept, not lost.
    configuration.onCompact = settledAway(std::move(configuration.onCompact));
    configuration.onHide = settledAway(std::move(configuration.onHide));
    // The order is turned round here: the release learns that the panel is open before the hook
    // starts its work. All three hooks share one release, which lives until the last of them is
    // gone.
    configuration.onExpand = [release, hook = std::move(configuration.onExpand)] {
        release->panelExpanded();
        if (hook) {
            hook();
        }
    };
    return configuration;
}

// The shell calls the last function to make the bundle and passes the result to the first. That
// one keeps the options and hands on a copy, so its own stay as given.
int OrvaneWiring::main(int argc, char* argv[], OrvaneWiringOptions options)
{
    return TarrowApp::main(argc, argv,
                           TarrowApp::MakeConfiguration([options = std::move(options)](TarrowPlatform& platform) {
                               // The bundle the shell hands back is the one made below.
                               return makeConfiguration(static_cast<LinuxTarrowPlatform&>(platform), options);
                           }),
                           [] { return std::make_unique<LinuxTarrowPlatform>(); });
}

// Leaves out the hooks of `makeConfiguration`, so a runtime made this way has no heap release tied
// to the panel.
std::shared_ptr<AppRuntime> OrvaneWiring::makeRuntime(LinuxTarrowPlatform& platform, OrvaneWiringOptions options)
{
    auto adapters = platform.makeRuntimeAdapters(options, AppRuntime::keychainService);
    return runtimeOn(platform, std::move(options), std::move(adapters));
}

namespace {

std::shared_ptr<AppRuntime> runtimeOn(LinuxTarrowPlatform& platform, OrvaneWiringOptions options,
                                      std::shared_ptr<LinuxRuntimeAdapters> adapters)
{
    Clock& clock = platform.clock();
    UserDefaults& defaults = platform.userDefaults();
    // On the heap and shared, so the addresses taken from it below stay valid after this function
    // returns, for as long as the environment's `adapters` field holds it.
    auto parts = std::make_shared<RuntimeParts>();
    parts->adapters = std::move(adapters);
    // A plain pointer for the functions below, which may run long after this call; the
    // environment's hold on `parts` keeps it valid.
    LinuxRuntimeAdapters* ports = parts->adapters.get();
    // Fills the gaps in this function's own copy of the options. The dereference needs a transport
    // in the adapters, which `makeRuntimeAdapters` puts there when it sees the same null.
    if (!options.transport) {
        options.transport = &*ports->transport;
    }
    if (!options.keychain) {
        options.keychain = &*ports->keychain;
    }
    if (!options.servicesChannel) {
        options.servicesChannel = &parts->noServicesRequests;
    }

    // The `make…` functions run when the runtime calls them, not here. They therefore capture the
    // bundle's objects or pointers into `parts`, and not `options`, which ends with this call.
    AppRuntimeEnvironment environment{
        .defaults = defaults,
        .clock = clock,
        .frameClock = platform.frameClock(),
        .transport = *options.transport,
        .keychain = *options.keychain,
        .browser = ports->browser,
        .servicesChannel = *options.servicesChannel,
        .pasteboard = ports->clipboard(),
        .plainTextPasteboard = ports->plainTextPasteboard,
        .keyboard = ports->keyboardState(),
        .applications = ports->applications,
        .makeTimer = [ports,
                      &clock] { return std::make_unique<ChangeDrivenTimer>(clock, ports->clipboardChangeCount()); },
        .screens = platform.screens(),
        .displayIdentities = platform.displayIdentities(),
        .activationPolicy = platform.activationPolicy(),
        .activation = ports->activation,
        .loginItems = ports->loginItem,
        .makeAnalyticsClient = HTTPAnalyticsClient::factoryForThisBuild(*options.transport),
        .updateConfiguration = updateConfiguration(options),
        .makeSoftwareUpdater = [updateDialog = &parts->updateDialog, transport = options.transport](
                                   const UpdateConfiguration& configuration) -> std::unique_ptr<SoftwareUpdater> {
            // `transport` is the pointer settled above, given or made. Each call makes a new
            // updater, but they all report to the one update dialog.
            return std::make_unique<AppcastSoftwareUpdater>(*transport, configuration, ORVANE_BUILD_VERSION,
                                                            *updateDialog);
        },
        .makeSettingsWindow =
            SettingsWindowMaker{
                .defaults = defaults,
                .screens = platform.screens(),
                .displayIdentities = platform.displayIdentities(),
                .browser = ports->browser,
                .websiteURL = websiteURL(options),
                // The settings window's "Quit Orvane" does what the tray's "Quit" does.
                .onQuit = [] { QCoreApplication::quit(); },
                .sendsUsageData = HTTPAnalyticsClient::sendsForThisBuild(),
            },
        .makeOnboardingWindow = [ports](AppRuntime& runtime,
                                        AppState& appState) -> std::unique_ptr<OnboardingWindowPresenting> {
            // The services come from the runtime passed at the call, except `compositing`, which
            // is the X display's adapter.
            return std::make_unique<OnboardingWindowController>(
                OnboardingWindowController::Services{.appState = appState,
                                                     .preferences = runtime.preferences(),
                                                     .aiConfiguration = runtime.aiConfiguration(),
                                                     .launchAtLogin = runtime.launchAtLogin(),
                                                     .model = runtime.model(),
                                                     .foregroundSurfaces = runtime.foregroundSurfaces(),
                                                     .compositing = ports->compositing,
                                                     .context = runtime.viewContext()},
                [runtime = &runtime, watcher = runtime.lifetimeWatcher()] {
                    // The completion can come after the runtime has ended, and `runtime` is a
                    // plain pointer. The watcher, taken while the runtime lives, is asked before
                    // the pointer is used.
                    if (watcher.isAlive()) {
                        runtime->trackOnboardingCompleted();
                    }
                });
        },
        .afterFirstPanelFrame =
            [&platform](std::function<void()> work) { platform.afterFirstPanelFrame(std::move(work)); },
        .setAsidePreferencesFile = platform.setAsidePreferencesFile(),
        .adapters = parts,
    };
    // The environment carries its share of `parts` into the runtime; the local share ends on
    // return.
    return std::make_shared<AppRuntime>(std::move(environment));
}

} // namespace
