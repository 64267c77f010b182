#include "OrvaneAppHarness.h"

#include "KeyringClock.h"
#include "RunTask.h"

#include "WaitUntil.h"

#include "App/AppBootstrap.h"
#include "App/AppRuntime.h"
#include "Services/OrvaneVersion.h"
#include "Services/AppPreferencesStore.h"
#include "Services/OrvaneHistoryLocation.h"
#include "TarrowApp/AppDelegate.h"
#include "TarrowApp/TarrowApp.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/Modules/TarrowHostConfiguration.h"
#include "TarrowKit/App/Modules/TarrowModuleStorage.h"
#include "Support/Subscription.h"
#include "Wiring/OrvaneWiring.h"
#include "fake/InMemoryKeychain.h"
#include "linux/JsonFileUserDefaults.h"
#include "linux/secrets/LibsecretKeychain.h"
#include "Wiring/LinuxTarrowPlatform.h"
#include "linux/LocalServicesChannel.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <stdexcept>
#include <utility>

namespace {

// JSON text of `text`, for an event's content.
std::string jsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char character : text) {
        switch (character) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        default: quoted += character;
        }
    }
    return quoted + "\"";
}

} // namespace

OrvaneAppHarness::OrvaneAppHarness(Options options)
{
    if (!folder_.isValid()) {
        throw std::runtime_error("the harness cannot make its temporary home");
    }
    prepareHome();
    try {
        launch(options);
    } catch (...) {
        shutDown();
        throw;
    }
}

OrvaneAppHarness::~OrvaneAppHarness()
{
    shutDown();
}

void OrvaneAppHarness::shutDown()
{
    // Requests stop arriving before the runtime goes, as in `orvane`.
    if (channel_) {
        channel_->close();
    }
    // The configuration the shell keeps holds the runtime; it goes with the shell, as in `orvane`.
    runtime_.reset();
    delegate_.reset();
    // Transitions and waits cancelled with the shell end on the next turns, before the bundle goes.
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    TarrowModuleStorage::install({});
    platform_.reset();
    channel_.reset();
    keychain_.reset();
    // Keyring calls the keyring's end cancelled unwind.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents();
    }
    transport_.reset();
    network_.reset();
    for (const auto& [name, value] : savedEnvironment_) {
        if (value) {
            qputenv(name.constData(), *value);
        } else {
            qunsetenv(name.constData());
        }
    }
    savedEnvironment_.clear();
}

void OrvaneAppHarness::prepareHome()
{
    home_ = std::filesystem::path(folder_.path().toStdString()) / "home";
    const std::filesystem::path runtimeFolder = std::filesystem::path(folder_.path().toStdString()) / "runtime";
    const std::map<QByteArray, std::filesystem::path> folders{
        {"HOME", home_},
        {"XDG_CONFIG_HOME", home_ / ".config"},
        {"XDG_DATA_HOME", home_ / ".local" / "share"},
        {"XDG_CACHE_HOME", home_ / ".cache"},
        {"XDG_STATE_HOME", home_ / ".local" / "state"},
        {"XDG_RUNTIME_DIR", runtimeFolder},
    };
    for (const auto& [name, path] : folders) {
        std::filesystem::create_directories(path);
        savedEnvironment_.emplace(name, qEnvironmentVariableIsSet(name.constData())
                                            ? std::optional<QByteArray>(qgetenv(name.constData()))
                                            : std::nullopt);
        qputenv(name.constData(), QByteArray::fromStdString(path.string()));
    }
    std::filesystem::permissions(runtimeFolder, std::filesystem::perms::owner_all);
}

void OrvaneAppHarness::launch(const Options& options)
{
    network_ = std::make_unique<QtNetworkHTTPTransport>();
    transport_ = std::make_unique<RedirectingHTTPTransport>(
        *network_, options.aiServerBaseURL.empty() ? server_.baseUrl() : options.aiServerBaseURL);
    if (options.realKeyring) {
        keychain_ = std::make_unique<LibsecretKeychain>(AppRuntime::keychainService, keyringClock());
    } else {
        keychain_ = std::make_unique<InMemoryKeychain>(AppRuntime::keychainService);
    }
    for (const auto& [account, key] : options.apiKeys) {
        runTask(keychain_->saveCredential(key, account));
    }

    {
        // Written out before the application reads the same file.
        JsonFileUserDefaults defaults(JsonFileUserDefaults::standardFile());
        AppPreferencesStore preferences(defaults);
        preferences.hasCompletedOnboarding.set(options.completedOnboarding);
        if (options.preferences) {
            options.preferences(preferences);
        }
        if (options.defaults) {
            options.defaults(defaults);
        }
        defaults.flush();
    }
    if (options.beforeLaunch) {
        options.beforeLaunch(*this);
    }

    if (options.listensForRequests) {
        channel_ = LocalServicesChannel::listen().channel;
        if (!channel_) {
            throw std::runtime_error("the harness cannot open the request channel");
        }
    }
    const OrvaneWiringOptions wiring{.transport = transport_.get(),
                                     .keychain = keychain_.get(),
                                     .servicesChannel = channel_.get(),
                                     .updateFeedURL = options.updateFeedURL,
                                     .updatePublicKey = options.updatePublicKey,
                                     .websiteURL = options.websiteURL};
    // As `orvane` names itself before its start.
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    QElapsedTimer started;
    started.start();
    platform_ = std::make_unique<LinuxTarrowPlatform>(JsonFileUserDefaults::standardFile());
    delegate_ = TarrowApp::launch(*platform_, [this, wiring](TarrowPlatform&) {
        runtime_ = OrvaneWiring::makeRuntime(*platform_, wiring);
        return TarrowHostConfiguration::singleModule(AppBootstrap::makeConfiguration(runtime_));
    });
    std::optional<qint64> compactAt;
    Subscription firstCompact = delegate_->coordinator().tarrowStateChanges().sink([&](TarrowState state) {
        if (state == TarrowState::compact && !compactAt) {
            compactAt = started.nsecsElapsed();
        }
    });
    if (!waitUntil([&] { return compactAt.has_value(); }, 20000)) {
        throw std::runtime_error("the panel did not become compact after the start");
    }
    startDuration_ = std::chrono::nanoseconds(*compactAt);
}

LoopbackResponse OrvaneAppHarness::chatCompletionStream(const std::vector<std::string>& pieces,
                                                        std::chrono::milliseconds gap, std::chrono::milliseconds delay)
{
    LoopbackResponse response;
    response.header("Content-Type", "text/event-stream");
    response.framing = LoopbackResponse::Framing::chunked;
    if (delay.count() > 0) {
        response.pause(delay);
    }
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (index > 0 && gap.count() > 0) {
            response.pause(gap);
        }
        response.send("data: {\"id\":\"harness\",\"object\":\"chat.completion.chunk\",\"choices\":[{\"index\":0,"
                      "\"delta\":{\"content\":"
                      + jsonString(pieces[index]) + "},\"finish_reason\":null}]}\n\n");
    }
    response.send("data: {\"id\":\"harness\",\"object\":\"chat.completion.chunk\",\"choices\":[{\"index\":0,"
                  "\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n");
    response.send("data: [DONE]\n\n");
    return response;
}

std::filesystem::path OrvaneAppHarness::historyFolder() const
{
    return OrvaneHistoryLocation::defaultDirectory();
}

AppCoordinator& OrvaneAppHarness::coordinator()
{
    return delegate_->coordinator();
}

AppState& OrvaneAppHarness::appState()
{
    return delegate_->coordinator().appState();
}

TarrowState OrvaneAppHarness::tarrowState()
{
    return delegate_->coordinator().tarrowState();
}

bool OrvaneAppHarness::waitForState(TarrowState state, int timeoutMs)
{
    return waitUntil([&] { return tarrowState() == state; }, timeoutMs);
}
