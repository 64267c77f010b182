#pragma once

#include "LoopbackHttpServer.h"
#include "RedirectingHTTPTransport.h"
#include "TarrowKit/TarrowState.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppCoordinator;
class AppDelegate;
class AppPreferencesStore;
class AppRuntime;
class AppState;
class KeychainCredentialStore;
class LinuxTarrowPlatform;
class LocalServicesChannel;
class QtNetworkHTTPTransport;
class UserDefaults;

// The whole application in this process, started as `orvane` starts it (the Linux bundle, the
// one wiring function, the shell's launch) but in a home of its own and talking to a loopback
// AI server. Needs an X display (with-x-session.sh) and a QApplication; main thread only.
//
// The home is a temporary tree (HOME and the XDG folders, with a private runtime folder) set in
// the environment from construction to destruction. Every request the application makes goes to
// `aiServer()`, whatever host it names; `requestedURLs()` keeps the hosts it named. API keys go
// to an in-memory keyring, or to the real one (use under with-secret-service.sh). The request
// channel is opened only when the options ask for it: files arrive by copying them.
class OrvaneAppHarness {
public:
    struct Options {
        // API keys by keyring account ("openRouter", "openAI", …), saved before the start.
        std::map<std::string, std::string> apiKeys;
        // The Secret Service of the session instead of the in-memory keyring.
        bool realKeyring = false;
        // False: the setup window opens at the start, as on a first run.
        bool completedOnboarding = true;
        // Changes the stored preferences before the application reads them.
        std::function<void(AppPreferencesStore&)> preferences;
        // Writes further defaults (plug-in folders, pages and switches) before the start.
        std::function<void(UserDefaults&)> defaults;
        // Runs in the prepared home before the start (for example, fills the history folder).
        std::function<void(OrvaneAppHarness&)> beforeLaunch;
        // The update feed and its base64 Ed25519 key; empty: the build's.
        QUrl updateFeedURL;
        std::string updatePublicKey;
        // Listens on the request channel in the home's runtime folder, as `orvane` does, so a
        // second start of the program reaches this application.
        bool listensForRequests = false;
        // The product's web site the About page links; empty: the build's.
        QUrl websiteURL;
        // Where requests go instead of `aiServer()` ("http://127.0.0.1:<port>"), for a server
        // that runs on a thread of its own.
        std::string aiServerBaseURL;
    };

    // Prepares the home and starts the application; returns once the panel is compact.
    // Throws std::runtime_error when it is not within 20 s.
    explicit OrvaneAppHarness(Options options);
    OrvaneAppHarness() : OrvaneAppHarness(Options{}) {}
    // Takes the application down as `orvane` does at its end, then restores the environment.
    ~OrvaneAppHarness();
    OrvaneAppHarness(const OrvaneAppHarness&) = delete;
    OrvaneAppHarness& operator=(const OrvaneAppHarness&) = delete;

    // A chat-completions answer streamed as one event per piece, `gap` apart, then [DONE]; the
    // first piece `delay` after the headers.
    static LoopbackResponse chatCompletionStream(const std::vector<std::string>& pieces,
                                                 std::chrono::milliseconds gap = std::chrono::milliseconds(0),
                                                 std::chrono::milliseconds delay = std::chrono::milliseconds(0));

    // The home's folders, valid before the start too (for `beforeLaunch`).
    const std::filesystem::path& home() const { return home_; }
    std::filesystem::path historyFolder() const;

    AppDelegate& delegate() { return *delegate_; }
    AppCoordinator& coordinator();
    AppState& appState();
    AppRuntime& runtime() { return *runtime_; }
    LinuxTarrowPlatform& platform() { return *platform_; }
    KeychainCredentialStore& keychain() { return *keychain_; }
    LoopbackHttpServer& aiServer() { return server_; }
    // The URLs the application asked for, before they were sent to the loopback server.
    const std::vector<std::string>& requestedURLs() const { return transport_->requestedURLs; }

    // From making the platform bundle to the panel's first compact placement.
    std::chrono::nanoseconds startDuration() const { return startDuration_; }

    TarrowState tarrowState();
    // Runs the event loop until the panel is in `state`; false after `timeoutMs`.
    bool waitForState(TarrowState state, int timeoutMs = 20000);

private:
    void prepareHome();
    void launch(const Options& options);
    void shutDown();

    QTemporaryDir folder_;
    std::filesystem::path home_;
    std::map<QByteArray, std::optional<QByteArray>> savedEnvironment_;
    LoopbackHttpServer server_;
    std::unique_ptr<QtNetworkHTTPTransport> network_;
    std::unique_ptr<RedirectingHTTPTransport> transport_;
    std::unique_ptr<KeychainCredentialStore> keychain_;
    std::unique_ptr<LocalServicesChannel> channel_;
    std::unique_ptr<LinuxTarrowPlatform> platform_;
    std::shared_ptr<AppRuntime> runtime_;
    std::unique_ptr<AppDelegate> delegate_;
    std::chrono::nanoseconds startDuration_{0};
};
