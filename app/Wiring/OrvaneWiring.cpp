#include "Wiring/OrvaneWiring.h"

#include "App/AppBootstrap.h"
#include "App/AppRuntime.h"
#include "Services/OrvaneVersion.h"
#include "App/OrvaneWebsite.h"
#include "Ports/SoftwareUpdateUserDriver.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "Views/OrvaneViewContext.h"
#include "Views/Settings/OrvaneSettingsWindowController.h"
#include "Views/Updates/UpdateDialog.h"
#include "linux/CompactHeapRelease.h"
#include "linux/IdleThreadPool.h"
#include "linux/AppcastSoftwareUpdater.h"
#include "linux/ChangeDrivenTimer.h"
#include "linux/DesktopBrowserOpening.h"
#include "linux/DesktopEntryIndex.h"
#include "linux/HTTPAnalyticsClient.h"
#include "linux/LibsecretKeychain.h"
#include "linux/LinuxTarrowPlatform.h"
#include "linux/QtApplicationActivation.h"
#include "linux/QtNetworkHTTPTransport.h"
#include "linux/QtPlainTextPasteboard.h"
#include "linux/InputActivity.h"
#include "linux/MutterIdleMonitor.h"
#include "linux/WaylandConnection.h"
#include "linux/WaylandDataControlClipboard.h"
#include "linux/WaylandIdleNotification.h"
#include "linux/WaylandKeyboardState.h"
#include "linux/X11Clipboard.h"
#include "linux/X11DesktopApplications.h"
#include "linux/X11DesktopCompositing.h"
#include "linux/X11KeyboardState.h"
#include "linux/X11PaintTransfer.h"
#include "linux/XdgAutostartLoginItem.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

namespace {

// Requests from outside never arrive: a start that does not own the request channel.
class NoServicesRequests final : public ServicesRequestChannel {
public:
    void install(Handler) override {}
};

// The update window, made when a check the person asked for first needs it.
class LazyUpdateDialog final : public SoftwareUpdateUserDriver {
public:
    void showUpdateFound(const AppUpdate& update, std::function<void()> download) override
    {
        dialog().showUpdateFound(update, std::move(download));
    }
    void showDownloadProgress(std::int64_t receivedBytes, std::int64_t expectedBytes) override
    {
        dialog().showDownloadProgress(receivedBytes, expectedBytes);
    }
    void showDownloadVerified(const std::filesystem::path& file) override { dialog().showDownloadVerified(file); }
    void showUpToDate() override { dialog().showUpToDate(); }
    void showFailure(const std::string& message) override { dialog().showFailure(message); }

private:
    UpdateDialog& dialog()
    {
        if (!dialog_) {
            dialog_ = std::make_unique<UpdateDialog>();
        }
        return *dialog_;
    }

    std::unique_ptr<UpdateDialog> dialog_;
};

// The feed and key a start names, else those the build was configured with.
UpdateConfiguration updateConfiguration(const OrvaneWiringOptions& options)
{
    UpdateConfiguration configuration = UpdateConfiguration::buildSettings();
    if (!options.updateFeedURL.isEmpty()) {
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

// The adapters made for the runtime alone; the runtime keeps them until after its own parts.
struct LinuxRuntimeAdapters {
    LinuxRuntimeAdapters(XcbConnection& connection, Clock& clock)
        : wayland(WaylandConnection::connectToSession())
        , waylandClipboard(wayland ? WaylandDataControlClipboard::create(*wayland, clock) : nullptr)
        , keyboard(connection, clock)
        , inputActivity(clock)
        , applications(connection, DesktopEntryIndex::fromEnvironment(clock))
        , compositing(connection)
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
    }

    Pasteboard& clipboard() { return waylandClipboard ? static_cast<Pasteboard&>(*waylandClipboard) : *x11Clipboard; }
    KeyboardState& keyboardState()
    {
        return waylandKeyboard ? static_cast<KeyboardState&>(*waylandKeyboard) : keyboard;
    }
    Published<std::int64_t>& clipboardChangeCount()
    {
        return waylandClipboard ? waylandClipboard->publishedChangeCount : x11Clipboard->publishedChangeCount;
    }

    std::optional<QtNetworkHTTPTransport> transport;
    std::optional<LibsecretKeychain> keychain;
    DesktopBrowserOpening browser;
    NoServicesRequests noServicesRequests;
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
    LazyUpdateDialog updateDialog;
};

// The runtime on `adapters`, which it keeps until after its own parts.
std::shared_ptr<AppRuntime> runtimeOn(LinuxTarrowPlatform& platform, OrvaneWiringOptions options,
                                      std::shared_ptr<LinuxRuntimeAdapters> adapters);

} // namespace

TarrowConfiguration OrvaneWiring::makeConfiguration(LinuxTarrowPlatform& platform, OrvaneWiringOptions options)
{
    auto adapters = std::make_shared<LinuxRuntimeAdapters>(platform.xcbConnection(), platform.clock());
    const std::weak_ptr<LinuxRuntimeAdapters> ports = adapters;
    TarrowConfiguration configuration =
        AppBootstrap::makeConfiguration(runtimeOn(platform, std::move(options), std::move(adapters)));
    // The pool's threads and the network thread end before the trim, so that what they held
    // is free by then.
    auto release = std::make_shared<CompactHeapRelease>(platform.clock(), [ports] {
        endIdlePoolThreads();
        if (const auto adapters = ports.lock(); adapters && adapters->transport) {
            adapters->transport->closeIdleConnections();
        }
        releasePaintTransferBuffers();
        CompactHeapRelease::trimFreePages();
    });
    const auto settledAway = [release](std::function<void()> hook) {
        return [release, hook = std::move(hook)] {
            if (hook) {
                hook();
            }
            release->panelSettledAway();
        };
    };
    configuration.onCompact = settledAway(std::move(configuration.onCompact));
    configuration.onHide = settledAway(std::move(configuration.onHide));
    configuration.onExpand = [release, hook = std::move(configuration.onExpand)] {
        release->panelExpanded();
        if (hook) {
            hook();
        }
    };
    return configuration;
}

std::shared_ptr<AppRuntime> OrvaneWiring::makeRuntime(LinuxTarrowPlatform& platform, OrvaneWiringOptions options)
{
    return runtimeOn(platform, std::move(options),
                     std::make_shared<LinuxRuntimeAdapters>(platform.xcbConnection(), platform.clock()));
}

namespace {

std::shared_ptr<AppRuntime> runtimeOn(LinuxTarrowPlatform& platform, OrvaneWiringOptions options,
                                      std::shared_ptr<LinuxRuntimeAdapters> adapters)
{
    Clock& clock = platform.clock();
    UserDefaults& defaults = platform.userDefaults();
    if (!options.transport) {
        options.transport = &adapters->transport.emplace();
    }
    if (!options.keychain) {
        options.keychain = &adapters->keychain.emplace(AppRuntime::keychainService, clock);
    }
    if (!options.servicesChannel) {
        options.servicesChannel = &adapters->noServicesRequests;
    }

    LinuxRuntimeAdapters* ports = adapters.get();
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
        .makeTimer = [ports, &clock] {
            return std::make_unique<ChangeDrivenTimer>(clock, ports->clipboardChangeCount());
        },
        .screens = platform.screens(),
        .displayIdentities = platform.displayIdentities(),
        .activationPolicy = platform.activationPolicy(),
        .activation = ports->activation,
        .loginItems = ports->loginItem,
        .makeAnalyticsClient = HTTPAnalyticsClient::factoryForThisBuild(*options.transport),
        .updateConfiguration = updateConfiguration(options),
        .makeSoftwareUpdater = [ports, transport = options.transport](const UpdateConfiguration& configuration)
            -> std::unique_ptr<SoftwareUpdater> {
            return std::make_unique<AppcastSoftwareUpdater>(*transport, configuration, ORVANE_BUILD_VERSION,
                                                            ports->updateDialog);
        },
        .makeSettingsWindow =
            [&defaults, &platform, ports, website = websiteURL(options)](
                AppRuntime& runtime, AppState& appState) -> std::unique_ptr<SettingsWindowPresenting> {
            // The settings window's "Quit Orvane" does what the tray's "Quit" does.
            return std::make_unique<OrvaneSettingsWindowController>(SettingsWindowServices{
                .preferences = runtime.preferences(),
                .aiConfiguration = runtime.aiConfiguration(),
                .defaults = defaults,
                .systemAppearance = TarrowSystemAppearance::shared(),
                .foregroundSurfaces = runtime.foregroundSurfaces(),
                .appState = appState,
                .plugins = runtime.plugins(),
                .launchAtLogin = runtime.launchAtLogin(),
                .updates = runtime.updates(),
                .screens = platform.screens(),
                .displayIdentities = platform.displayIdentities(),
                .viewContext = runtime.viewContext(),
                .browser = ports->browser,
                .websiteURL = website,
                .onQuit = [] { QCoreApplication::quit(); },
                .onSetKeepTarrowOpen = [&runtime](bool keepOpen) { runtime.setKeepTarrowOpen(keepOpen); },
                .onShowOnboarding = [&runtime] { runtime.showOnboardingFromSettings(); },
                .onReset = [&runtime] { runtime.resetAllSettings(); },
                .sendsUsageData = HTTPAnalyticsClient::sendsForThisBuild(),
            });
        },
        .makeOnboardingWindow =
            [ports](AppRuntime& runtime, AppState& appState) -> std::unique_ptr<OnboardingWindowPresenting> {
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
                    if (watcher.isAlive()) {
                        runtime->trackOnboardingCompleted();
                    }
                });
        },
        .afterFirstPanelFrame = [&platform](std::function<void()> work) { platform.afterFirstPanelFrame(std::move(work)); },
        .setAsidePreferencesFile = platform.setAsidePreferencesFile(),
        .adapters = adapters,
    };
    return std::make_shared<AppRuntime>(std::move(environment));
}

} // namespace
