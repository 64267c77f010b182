/*
 * Runs the application's runtime with fakes in place of desktop, network, keyring, windows and
 * answer generator, and checks what reaches each of them. The usual order is makeRuntime,
 * preferences, makeCoordinator and attach, which makeAttached does in one call. Copies enter
 * through handleDoubleCopy and files from outside through the channel's handler; both end as calls
 * of the scripted generator, which the test answers, finishes or fails. Much of the work is
 * queued, so events are run before results are compared. The fakes are shared by reference and
 * must outlive the runtime and the shell.
 */
#include "RunTask.h"
#include "../Views/ViewContextFixture.h"
#include "App/AppRuntime.h"

#include "App/AppBootstrap.h"
#include "App/SettingsWindowMaker.h"

#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"
#include "Services/AIConnectionOptionSelection.h"
#include "OrvaneCore/OrvaneHistoryStoring.h"
#include "Plugins/Notion/NotionPlugin.h"
#include "Plugins/Notion/NotionPluginConfiguration.h"
#include "Ports/LoginItemService.h"
#include "Ports/SoftwareUpdater.h"
#include "Ports/SoftwareUpdaterDelegate.h"
#include "Support/AsyncStream.h"
#include "Support/HTTPTransportError.h"
#include "Support/Wakeup.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowActivationPolicy.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/System/HotkeyController.h"
#include "TarrowSurface/TarrowScreens.h"
#include "Views/Components/CompactOrvaneGlyph.h"
#include "Views/Components/CompactOrvaneStatusView.h"
#include "Views/OrvaneTarrowRootView.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "fake/FakeActivationPolicy.h"
#include "fake/FakeApplicationActivation.h"
#include "fake/FakeDesktopApplications.h"
#include "fake/FakeDesktopCompositing.h"
#include "fake/FakeGlobalHotkeyRegistrar.h"
#include "fake/FakeKeyboardState.h"
#include "fake/FakePasteboard.h"
#include "fake/FakePlainTextPasteboard.h"
#include "fake/InMemoryKeychain.h"
#include "fake/InMemoryUserDefaults.h"
#include "fake/ManualRepeatingTimer.h"

#include "../../opentarrow/TarrowKit/System/FakeTarrowDisplayIdentities.h"
#include "FakeTarrowSurface.h"
#include "ManualTime.h"
#include "ScriptedGenerator.h"
#include "TemporaryFolder.h"
#include "UnusedBrowser.h"
#include "WaitUntil.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Move = FakeTarrowSurface::Move;

// A single screen of 1000 by 800 without a notch. Tests edit the entry in place to add one, so the
// list must not become empty: mainScreen() takes its front. Nobody is told of changes, so an edit
// is noticed only when the screens are read again.
class OneScreen final : public TarrowScreens {
public:
    std::vector<TarrowScreen> list{TarrowScreen{.name = "DP-1", .frame = QRect(0, 0, 1000, 800)}};
    std::vector<TarrowScreen> screens() const override { return list; }
    std::optional<TarrowScreen> mainScreen() const override { return list.front(); }
    Subscription observeParameterChanges(std::function<void()>) override { return {}; }
};

// What the runtime sends: each tracked event, the calls besides, and the configuration.
struct AnalyticsLog {
    std::vector<AnalyticsClientConfiguration> configurations;
    std::vector<std::pair<std::string, AnalyticsEvent::Properties>> events;
    int flushes = 0;
    bool optedOut = false;

    // Reduces the log to its event names in the order sent, which is enough where a test checks
    // order and count but not the properties.
    std::vector<std::string> names() const
    {
        std::vector<std::string> names;
        for (const auto& [name, properties] : events) {
            names.push_back(name);
        }
        return names;
    }
};

// Events are recorded whatever the opt-out flag says. A test that finds none after opting out
// therefore shows that the caller held them back.
class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    explicit RecordingAnalyticsClient(AnalyticsLog& log) : log_(log) {}
    void setUsesIPAddressForGeolocation(bool) override {}
    void optOut() override { log_.optedOut = true; }
    void optIn() override { log_.optedOut = false; }
    bool hasOptedOut() const override { return log_.optedOut; }
    void registerSuperProperties(const std::map<std::string, std::string>&) override {}
    void track(const std::string& name, const AnalyticsEvent::Properties& properties) override
    {
        log_.events.emplace_back(name, properties);
    }
    void flush() override { ++log_.flushes; }

private:
    AnalyticsLog& log_;
};

// Acts as the system's list of login items. Registering takes effect at once, and each change is
// written down, so a test can tell a call that was made from a state that was already right.
class FakeLoginItems final : public LoginItemService {
public:
    LoginItemStatus current = LoginItemStatus::notRegistered;
    std::vector<std::string> changes;
    LoginItemStatus status() const override { return current; }
    void registerLoginItem() override
    {
        changes.push_back("register");
        current = LoginItemStatus::enabled;
    }
    void unregisterLoginItem() override
    {
        changes.push_back("unregister");
        current = LoginItemStatus::notRegistered;
    }
    void openLoginItemsSettings() override {}
};

// Background checks are counted and end when the test says so.
struct UpdaterLog {
    // Set through setDelegate when the runtime wires up the updater. It is null before that, so
    // finishCheck may be called only once a runtime has been made.
    SoftwareUpdaterDelegate* delegate = nullptr;
    std::optional<UpdateConfiguration> configuration;
    bool started = false;
    int backgroundChecks = 0;

    // Ends a check in two steps, first the result and then the end of the cycle without an error.
    // Until a test calls it, the runtime regards the check as still running and starts no other.
    void finishCheck() const
    {
        delegate->didNotFindUpdate();
        delegate->didFinishUpdateCycle(std::nullopt);
    }
};

// Keeps its state in the log because the runtime owns the updater and hides it. The test still
// reaches the delegate and the counts through the fixture.
class FakeUpdater final : public SoftwareUpdater {
public:
    explicit FakeUpdater(UpdaterLog& log) : log_(log) {}
    void setDelegate(SoftwareUpdaterDelegate* delegate) override { log_.delegate = delegate; }
    void start() override { log_.started = true; }
    void checkForUpdateInformation() override { ++log_.backgroundChecks; }
    void checkForUpdates() override {}

private:
    UpdaterLog& log_;
};

// Every request fails before an answer: nothing here should reach a provider.
class OfflineTransport final : public HTTPTransport {
public:
    int requests = 0;
    QCoro::Task<HTTPResponse> send(HTTPRequest, CancellationToken) override
    {
        ++requests;
        throw HTTPTransportError::timedOut();
        // Never reached, but the keyword makes the function a coroutine. The exception is then
        // stored in the task and raised where the caller awaits it, as with a real failed request,
        // and not thrown straight out of the call.
        co_return HTTPResponse{};
    }
};

// Loads a default result and forgets what it is given, so a runtime made later in the same test
// does not see the items of an earlier one. The history the tests inspect is the one held by the
// model.
class MemoryHistoryStore final : public OrvaneHistoryStoring {
public:
    QCoro::Task<OrvaneHistoryLoadResult> load() override { co_return OrvaneHistoryLoadResult{}; }
    QCoro::Task<> save(OrvaneHistoryItem) override { co_return; }
    QCoro::Task<> remove(Uuid) override { co_return; }
    QCoro::Task<> removeAll() override { co_return; }
};

// Collects what the fake windows are told. It stays in the fixture because the runtime owns the
// windows, and because a window made again should go on with the same counts.
struct WindowRecord {
    int settingsMade = 0;
    int settingsBroughtForward = 0;
    int settingsClosed = 0;
    bool settingsVisible = false;
    int onboardingMade = 0;
    std::vector<OnboardingStep> onboardingSteps;
    int onboardingRaised = 0;
};

// Visible from the first bringForward until close. The runtime can ask for this state, so the fake
// must keep it in step with its calls; the test that opens settings twice expects only one opened
// event.
class FakeSettingsWindow final : public SettingsWindowPresenting {
public:
    explicit FakeSettingsWindow(WindowRecord& record) : record_(record) {}
    bool isWindowVisible() const override { return record_.settingsVisible; }
    void bringForward() override
    {
        ++record_.settingsBroughtForward;
        record_.settingsVisible = true;
    }
    void close() override
    {
        ++record_.settingsClosed;
        record_.settingsVisible = false;
    }

private:
    WindowRecord& record_;
};

// Notes each step it is asked to show. An empty list thus means that the setup window was made but
// never shown.
class FakeOnboardingWindow final : public OnboardingWindowPresenting {
public:
    explicit FakeOnboardingWindow(WindowRecord& record) : record_(record) {}
    void show(OnboardingStep step) override { record_.onboardingSteps.push_back(step); }
    void raiseAfterSignIn() override { ++record_.onboardingRaised; }

private:
    WindowRecord& record_;
};

// Wraps text as a copy that has already been recognized as double, which skips the monitor and its
// timing.
DoubleCopyEvent textCopy(std::string text)
{
    return DoubleCopyEvent{.payload = CopiedPasteboardPayload{CopiedPasteboardPayload::Text{std::move(text)}}};
}

// Takes file URLs as a pasteboard would deliver them, not plain paths; writeFile returns the
// matching form.
DoubleCopyEvent filesCopy(std::vector<std::string> urls)
{
    return DoubleCopyEvent{.payload = CopiedPasteboardPayload{CopiedPasteboardPayload::FileURLs{std::move(urls)}}};
}

class AppRuntimeTest : public ::testing::Test {
public:
    // Directs the shell's stored preferences to the in-memory defaults before an AppState is made.
    // The defaults member is already constructed when this body runs.
    AppRuntimeTest() { TarrowPreferenceStorage::install(defaults); }

    // Order matters: generations are cancelled, their events run, then the runtime goes, then the
    // shell, and the last events run while the fakes still exist. Some tests call this themselves
    // to start again, so it has to work when both pointers are already null.
    void TearDown() override
    {
        // Lets every generation end before the model and the fakes go away.
        for (const auto& call : generator.calls) {
            call->parent.cancel();
        }
        runPendingEvents();
        runtime.reset();
        coordinator.reset();
        runPendingEvents();
    }

    // Makes the runtime alone. It watches no copies and shows no window before attach, though
    // analytics and the updater start here.
    void makeRuntime() { runtime = std::make_unique<AppRuntime>(environment()); }

    // Lends the fixture's members by reference, so the result must not be used after the fixture
    // is gone. The optional settings, afterFirstPanelFrame and runtimeOwnedApplications, are read
    // at this moment and have to be set before the call.
    AppRuntimeEnvironment environment()
    {
        return AppRuntimeEnvironment{
            .defaults = defaults,
            .clock = clock,
            .frameClock = frameClock,
            .transport = transport,
            .keychain = keychain,
            .browser = browser,
            .servicesChannel = channel,
            .pasteboard = pasteboard,
            .plainTextPasteboard = plainTextPasteboard,
            .keyboard = keyboard,
            .applications = runtimeOwnedApplications ? *runtimeOwnedApplications : applications,
            .makeTimer =
                [this] {
                    auto timer = std::make_unique<ManualRepeatingTimer>();
                    // The timer belongs to the caller. The raw pointer is kept to let a test tick
                    // by hand, and it is valid only as long as the owner keeps the timer.
                    timers.push_back(timer.get());
                    return timer;
                },
            .screens = screens,
            .displayIdentities = identities,
            .activationPolicy = activationPolicy,
            .activation = activation,
            .loginItems = loginItems,
            .makeAnalyticsClient =
                [this](AnalyticsClientConfiguration configuration) {
                    analytics.configurations.push_back(std::move(configuration));
                    return std::make_unique<RecordingAnalyticsClient>(analytics);
                },
            .updateConfiguration = {.feedURL = "https://updates.example/appcast.xml",
                                    .publicKey = "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY="},
            .makeSoftwareUpdater =
                [this](const UpdateConfiguration& configuration) {
                    updater.configuration = configuration;
                    return std::make_unique<FakeUpdater>(updater);
                },
            .makeSettingsWindow =
                [this](AppRuntime&, AppState&) {
                    ++windows.settingsMade;
                    return std::make_unique<FakeSettingsWindow>(windows);
                },
            .makeOnboardingWindow =
                [this](AppRuntime&, AppState&) {
                    ++windows.onboardingMade;
                    return std::make_unique<FakeOnboardingWindow>(windows);
                },
            .generator = &generator,
            .historyStore = &history,
            .now = [this] { return now; },
            .afterFirstPanelFrame = afterFirstPanelFrame,
            .adapters = runtimeOwnedApplications,
        };
    }

    // Makes and starts the shell on a fake surface. When the configuration comes from
    // AppBootstrap, it brings the runtime along, and the start then attaches it.
    void makeCoordinator(TarrowConfiguration configuration = TarrowConfiguration())
    {
        // Reads the preference defaults before the configuration is moved into the coordinator on
        // the lines below.
        auto appState = std::make_unique<AppState>(configuration.preferenceDefaults);
        coordinator = std::make_unique<AppCoordinator>(
            AppCoordinator::Environment{clock, screens, identities, activationPolicy}, std::move(appState),
            std::make_unique<HotkeyController>(registrar), std::move(configuration),
            [this](ModuleHost&, AppState&, std::shared_ptr<CoordinatorBox>) {
                auto fake = std::make_unique<FakeTarrowSurface>();
                // The coordinator owns the surface, and this pointer lets tests read its moves. It
                // is replaced with each new shell and must not be used once that shell is gone.
                surface = fake.get();
                return fake;
            });
        coordinator->start();
        runPendingEvents();
        // Forgets the moves made while starting, so a test sees only the ones it causes.
        surface->transitions.clear();
    }

    // A runtime attached to a started shell, onboarding done and an OpenRouter key saved.
    void makeAttached(bool ready = true)
    {
        // Onboarding and the key are set before attach, because attaching decides whether to show
        // the setup window. With ready false no provider has a key, and a copy that needs one
        // leads to the setup instead of an answer.
        makeRuntime();
        runtime->preferences().hasCompletedOnboarding.set(true);
        if (ready) {
            runtime->aiConfiguration().configuredTokenProviders = std::set<AIProvider>{AIProvider::openRouter};
        }
        makeCoordinator();
        runtime->attach(*coordinator);
        runPendingEvents();
    }

    AppState& state() { return coordinator->appState(); }
    OrvaneAppModel& model() { return runtime->model(); }
    // The argument serves only for its type: phaseIs(OrvaneTriggerPhase::Result{}) asks whether
    // the phase is a Result and does not compare contents.
    bool phaseIs(auto alternative) const
    {
        return std::holds_alternative<decltype(alternative)>(runtime->model().triggerPhase().value);
    }

    // The stream is a temporary, closed at the end of its statement, so the text is on disk before
    // the URL is returned. QUrl turns the path into a file URL and takes care of characters that
    // need escaping.
    std::string writeFile(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / name) << text;
        return QUrl::fromLocalFile(QString::fromStdString((folder / name).string())).toString().toStdString();
    }

    InMemoryUserDefaults defaults;
    ManualClock clock;
    TarrowFrameClock frameClock{clock};
    OfflineTransport transport;
    InMemoryKeychain keychain;
    UnusedBrowser browser;
    // Keeps the installed handler so a test can call it as the file manager's request would. An
    // empty handler, which tests as false, means that none is connected.
    struct Channel final : ServicesRequestChannel {
        Handler handler;
        void install(Handler given) override { handler = std::move(given); }
    } channel;
    FakePasteboard pasteboard;
    FakePlainTextPasteboard plainTextPasteboard;
    FakeKeyboardState keyboard;
    FakeDesktopApplications applications;
    // When set, the runtime made next gets these in place of `applications` and keeps them for its
    // life alone, as the program's runtime keeps the desktop's adapters.
    std::shared_ptr<FakeDesktopApplications> runtimeOwnedApplications;
    OneScreen screens;
    FakeTarrowDisplayIdentities identities;
    FakeActivationPolicy activationPolicy;
    FakeApplicationActivation activation;
    FakeLoginItems loginItems;
    AnalyticsLog analytics;
    UpdaterLog updater;
    // Empty by default, and the setup window and the update probe then run at attachment. A test
    // that sets it receives the work as functions and decides when, or whether, to run them.
    std::function<void(std::function<void()>)> afterFirstPanelFrame;
    // The date the runtime reads, separate from the manual clock. Update probes are spaced by this
    // value, so those tests move it directly, while timeouts and polling follow the clock.
    Date now{1'800'000'000};
    FakeGlobalHotkeyRegistrar registrar;
    ScriptedGenerator generator;
    MemoryHistoryStore history;
    WindowRecord windows;
    // Holds the repeating timers in the order they were made. The double-copy test ticks the first
    // one to have the pasteboard read.
    std::vector<ManualRepeatingTimer*> timers;
    TemporaryFolder folder;
    FakeTarrowSurface* surface = nullptr;
    // The runtime and the coordinator are declared last, so they are destroyed first should a test
    // end without TearDown having reset them. They refer to many of the members above.
    std::unique_ptr<AppRuntime> runtime;
    std::unique_ptr<AppCoordinator> coordinator;
};

// Attachment.

TEST_F(AppRuntimeTest, AttachingTwiceWiresOnceAndForcesADarkSolidPanel)
{
    makeRuntime();
    makeCoordinator();
    TarrowAppearancePreferences stored = state().appearancePreferences();
    stored.chromePalette = TarrowChromePalette::light;
    stored.surfaceStyle = TarrowSurfaceStyle::liquidGlass;
    stored.presentation = TarrowPresentation::floating;
    // Stores a light glass panel, the opposite of what attaching enforces. The presentation is set
    // to floating to show that only palette and style are forced.
    state().replaceAppearancePreferences(stored);

    runtime->attach(*coordinator);
    // The pointer is compared after the second attach: the same address means that the monitor was
    // kept and not made again.
    PasteboardDoubleCopyMonitor* monitor = runtime->doubleCopyMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isRunning());
    runtime->attach(*coordinator);

    EXPECT_EQ(runtime->doubleCopyMonitor(), monitor);
    EXPECT_EQ(windows.onboardingMade, 1);
    EXPECT_EQ(windows.onboardingSteps, std::vector{OnboardingStep::welcome}) << "onboarding not completed";
    EXPECT_EQ(state().appearancePreferences().chromePalette, TarrowChromePalette::dark);
    EXPECT_EQ(state().appearancePreferences().surfaceStyle, TarrowSurfaceStyle::solid);
    EXPECT_EQ(state().appearancePreferences().presentation, TarrowPresentation::floating);
    ASSERT_TRUE(channel.handler) << "the file-manager intake is connected";

    // A changed preference must reach the monitor that is already running, without another attach.
    runtime->preferences().doubleCopyInterval.set(0.7);
    EXPECT_EQ(monitor->configuration().doubleCopyThreshold(), 0.7);
}

TEST_F(AppRuntimeTest, WithOnboardingDoneAttachmentMakesTheSetupWindowButShowsNothing)
{
    // Onboarding was marked as done before the attach. The window still has to exist, because a
    // later copy without a key or a restart from the settings shows it.
    makeAttached();
    EXPECT_EQ(windows.onboardingMade, 1);
    EXPECT_TRUE(windows.onboardingSteps.empty());
}

TEST_F(AppRuntimeTest, TheLegacyDefaultShortcutIsReplacedOnceAndOthersAreKept)
{
    const TarrowHotkey legacy{.keyCode = 41, .carbonModifiers = 0x900, .keySymbol = ";"};
    const TarrowHotkey chosen{.keyCode = 40, .carbonModifiers = 0x900, .keySymbol = "K"};
    // The rows cover the old default not yet migrated, a shortcut the user picked, and the old
    // default chosen again after the migration. Only the first is replaced. Without the stored
    // mark, the third would lose the user's choice at the next start.
    struct Case {
        TarrowHotkey stored;
        bool alreadyMigrated;
        TarrowHotkey expected;
    };
    for (const Case& c :
         {Case{legacy, false, TarrowHotkey::default_()}, Case{chosen, false, chosen}, Case{legacy, true, legacy}}) {
        // The runtime goes before the shell it was attached to, as in TearDown. The defaults
        // outlive both, which is why the migration mark is removed by hand for each row.
        runtime.reset();
        coordinator.reset();
        defaults.remove(AppRuntime::hotkeyMigrationKey);
        if (c.alreadyMigrated) {
            defaults.set(AppRuntime::hotkeyMigrationKey, UserDefaultsValue{true});
        }
        makeRuntime();
        makeCoordinator();
        // The shortcut is stored after the shell exists and before attach, since attach is what
        // runs the migration.
        state().replaceHotkey(c.stored);
        runtime->attach(*coordinator);
        EXPECT_EQ(state().hotkey(), c.expected) << c.stored.keySymbol << " migrated before: " << c.alreadyMigrated;
        EXPECT_EQ(defaults.boolValue(AppRuntime::hotkeyMigrationKey), true);
    }
}

TEST_F(AppRuntimeTest, TheBootstrapConfiguresTheShellAndAttachesWhenTheShellIsReady)
{
    // No runtime is made in the fixture here. The configuration carries everything, and this test
    // reaches the runtime only through the shell and the fakes.
    TarrowConfiguration configuration = AppBootstrap::makeConfiguration(environment());
    EXPECT_EQ(configuration.resolvedExpandedWidth(), 520);
    EXPECT_EQ(configuration.branding.hostName, "Orvane");
    EXPECT_EQ(configuration.preferenceDefaults.hotkey, TarrowHotkey::default_());
    EXPECT_FALSE(configuration.chromeBehavior.compactIdleDimming.has_value());
    ASSERT_TRUE(configuration.transitions.has_value());
    EXPECT_EQ(configuration.transitions->animationDuration, 0.44);
    EXPECT_EQ(windows.onboardingMade, 0) << "nothing is attached before the shell is ready";
    // The shell receives functions that make its views, so calling them gives fresh ones. The
    // dynamic casts check the concrete classes, because a wrong view would still fit the common
    // base type.
    EXPECT_NE(dynamic_cast<OrvaneTarrowRootView*>(configuration.home().get()), nullptr);
    EXPECT_NE(dynamic_cast<CompactOrvaneGlyph*>(configuration.compactLeading().get()), nullptr);
    EXPECT_NE(dynamic_cast<CompactOrvaneStatusView*>(configuration.compactTrailing().get()), nullptr);

    // Starting the shell is what triggers the attachment: the window count goes from 0 to 1
    // without a direct call to attach.
    makeCoordinator(std::move(configuration));
    EXPECT_EQ(windows.onboardingMade, 1);
    EXPECT_EQ(state().appearancePreferences().chromePalette, TarrowChromePalette::dark);
    EXPECT_EQ(state().hotkey(), TarrowHotkey::default_());
    for (const TarrowViewMode mode : {TarrowViewMode::home, TarrowViewMode::settings}) {
        state().viewMode = mode;
        EXPECT_EQ(coordinator->configuration().topBar.leadingTitle(state()), "History");
    }

    state().showHome();
    // The panel is opened first so that showSettings has something to fold. A request for settings
    // made through the shell must lead to the separate window and leave the view mode at home.
    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    runPendingEvents();
    coordinator->showSettings();
    runPendingEvents();
    EXPECT_EQ(windows.settingsBroughtForward, 1) << "the application's own settings window";
    EXPECT_TRUE(state().isHomeView()) << "never the shell's built-in settings pages";
    EXPECT_EQ(surface->state(), TarrowState::compact);
}

// Readiness and the double copy.

TEST_F(AppRuntimeTest, ReadinessFollowsTheChosenConnection)
{
    makeAttached(false);
    using State = ChatGPTConnectionState;
    // Combines a chosen connection, the providers that have a key and the state of the ChatGPT
    // sign-in with the readiness expected.
    struct Case {
        AIConnectionOption option;
        std::set<AIProvider> keys;
        State chatGPT;
        bool ready;
    };
    // For ChatGPT only the state Connected counts, and a stored OpenAI key does not make up for
    // it. With the other options only the key of the chosen provider counts: neither a Claude key
    // nor a ChatGPT sign-in makes the OpenAI key option ready.
    const std::vector<Case> cases{
        {AIConnectionOption::chatGPT, {AIProvider::openAI}, State{State::Connected{}}, true},
        {AIConnectionOption::chatGPT, {AIProvider::openAI}, State{State::Failed{"no"}}, false},
        {AIConnectionOption::chatGPT, {AIProvider::openAI}, State{State::Connecting{}}, false},
        {AIConnectionOption::chatGPT, {AIProvider::openAI}, State{State::Disconnected{}}, false},
        {AIConnectionOption::openAIAPIKey, {AIProvider::openAI}, State{State::Disconnected{}}, true},
        {AIConnectionOption::openAIAPIKey, {AIProvider::claude}, State{State::Connected{}}, false},
        {AIConnectionOption::claude, {AIProvider::claude}, State{State::Disconnected{}}, true},
        {AIConnectionOption::gemini, {}, State{State::Disconnected{}}, false},
    };
    for (const Case& c : cases) {
        // Writes the option into the preferences, from which the runtime reads the chosen
        // connection. One runtime serves all the rows, so readiness must be worked out from the
        // current values.
        activate(c.option, runtime->preferences());
        runtime->aiConfiguration().configuredTokenProviders = c.keys;
        runtime->aiConfiguration().openAIChatGPTConnection = c.chatGPT;
        EXPECT_EQ(runtime->activeAIConnectionIsReady(), c.ready) << static_cast<int>(c.option);
    }
}

TEST_F(AppRuntimeTest, CopiedTextIsClassifiedBeforeAnythingElse)
{
    struct Case {
        std::string text;
        bool ready;
        std::optional<CopiedContentType> started;
        std::vector<OnboardingStep> onboarding;
    };
    // The phone number and the mail address are dropped without a word, even though no connection
    // is ready. Only the last row, ordinary text without a key, leads to the AI step of the setup.
    // Were readiness checked first, copying an address would open that window.
    const std::vector<Case> cases{
        {"A paragraph worth a summary.", true, CopiedContentType::text, {}},
        {"https://example.org/page", true, CopiedContentType::link, {}},
        {"+1 (555) 123-4567", false, std::nullopt, {}},
        {"someone@example.org", false, std::nullopt, {}},
        {"A paragraph worth a summary.", false, std::nullopt, {OnboardingStep::ai}},
    };
    for (const Case& c : cases) {
        // Ends the previous row completely before the lists are cleared. On the first row there is
        // nothing to end, and the call does no harm.
        TearDown();
        generator.calls.clear();
        windows = WindowRecord{};
        makeAttached(c.ready);
        runtime->handleDoubleCopy(textCopy(c.text));
        runPendingEvents();

        EXPECT_EQ(windows.onboardingSteps, c.onboarding) << c.text;
        if (c.started) {
            ASSERT_EQ(model().history().size(), 1u) << c.text;
            EXPECT_EQ(model().history()[0].metadata().contentType, *c.started);
            EXPECT_EQ(model().history()[0].sourceText(), c.text);
            // The answer is still being made, and the panel is to open by itself once it is there.
            EXPECT_TRUE(runtime->shouldPresentTriggeredResult());
            ASSERT_EQ(generator.calls.size(), 1u);
            EXPECT_EQ(generator.calls[0]->request.invocationMetadata,
                      (OrvaneInvocationMetadata{OrvaneTriggerSource::doubleCopy, OrvanePresentation::floating}));
        } else {
            EXPECT_TRUE(model().history().empty()) << c.text;
            EXPECT_FALSE(runtime->shouldPresentTriggeredResult());
            EXPECT_TRUE(generator.calls.empty());
        }
    }
}

TEST_F(AppRuntimeTest, TextCopiedTwiceWithControlHeldStartsOneResult)
{
    makeAttached();
    ASSERT_FALSE(timers.empty());
    // Publishes the same text at 0 ms and at 150 ms and ticks the timer after each, since the
    // pasteboard is noticed only when polled. The first copy alone starts nothing; the second, 150
    // ms later, makes it double.
    for (const auto delay : {0ms, 150ms}) {
        clock.advance(delay);
        pasteboard.publish({{"UTF8_STRING", "Copied twice to summarize."}}, clock.now());
        timers.front()->tick();
        runPendingEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return generator.lastCallStarted(); }));
    // One call after two publications: the pair counts as a single trigger. The panel stays
    // compact while the answer is awaited.
    EXPECT_EQ(generator.calls.size(), 1u);
    EXPECT_EQ(generator.calls[0]->request.invocationMetadata.trigger, OrvaneTriggerSource::doubleCopy);
    EXPECT_EQ(surface->state(), TarrowState::compact);
}

TEST_F(AppRuntimeTest, AFinishedResultOpensThePanelUnlessItWasHiddenMeanwhile)
{
    makeAttached();
    // Automatic closing is switched off here so that it cannot fold the panel between the steps
    // and blur the recorded moves.
    runtime->preferences().automaticallyClosesUnattendedResults.set(false);

    // A result and a failure each open the panel.
    runtime->handleDoubleCopy(textCopy("First text to summarize."));
    runPendingEvents();
    EXPECT_EQ(surface->moves(), std::vector{Move::compact}) << "compact while the result is made";
    generator.calls.back()->send("Summary.");
    generator.calls.back()->finish();
    // Waits for the phase because the text passes through queued tasks on its way to the model.
    // The events run afterwards let the panel react to the phase.
    ASSERT_TRUE(waitUntil([&] { return phaseIs(OrvaneTriggerPhase::Result{}); }));
    runPendingEvents();
    EXPECT_EQ(surface->moves(), (std::vector{Move::compact, Move::expand}));
    EXPECT_FALSE(runtime->shouldPresentTriggeredResult());

    // Made from the open panel: collapsing it passes through hidden, which is no hide.
    runtime->handleDoubleCopy(textCopy("Second text to summarize."));
    runPendingEvents();
    // Folding an open panel goes briefly through the hidden state. If that counted as the user
    // hiding it, the answer would never be shown.
    surface->passThroughHidden();
    surface->setState(TarrowState::compact);
    EXPECT_TRUE(runtime->shouldPresentTriggeredResult());
    generator.calls.back()->fail(HTTPTransportError::timedOut());
    ASSERT_TRUE(waitUntil([&] { return phaseIs(OrvaneTriggerPhase::Failure{}); }));
    runPendingEvents();
    EXPECT_EQ(surface->moves().back(), Move::expand) << "a failure opens the panel like a result";

    // Taken off the screen while the result is being made: it does not pop up.
    runtime->handleDoubleCopy(textCopy("Third text to summarize."));
    runPendingEvents();
    // Here the hidden state is the end of the move, so the wish to present the answer is
    // withdrawn.
    coordinator->dismissTarrow();
    runPendingEvents();
    EXPECT_FALSE(runtime->shouldPresentTriggeredResult());
    // Clears the move made by the dismissal. An empty list at the end then shows that the finished
    // answer left the panel alone.
    surface->transitions.clear();
    generator.calls.back()->send("Summary.");
    generator.calls.back()->finish();
    ASSERT_TRUE(waitUntil([&] { return phaseIs(OrvaneTriggerPhase::Result{}); }));
    runPendingEvents();
    EXPECT_TRUE(surface->moves().empty());

    // The next copy presents again.
    runtime->handleDoubleCopy(textCopy("Fourth text to summarize."));
    runPendingEvents();
    EXPECT_TRUE(runtime->shouldPresentTriggeredResult());
}

TEST_F(AppRuntimeTest, AutoCloseCompactsAfterTheTimeoutRoundedToWholeSeconds)
{
    makeAttached();
    runtime->preferences().automaticallyClosesUnattendedResults.set(true);
    // The stored 3.6 s is rounded to 4 s. The panel is still open at 3.9 s and compact at 4.1 s,
    // which rules out the unrounded value.
    runtime->preferences().unattendedResultTimeout.set(3.6);
    runtime->handleDoubleCopy(textCopy("Text to summarize."));
    runPendingEvents();
    generator.calls.back()->send("Summary.");
    generator.calls.back()->finish();
    ASSERT_TRUE(waitUntil([&] { return phaseIs(OrvaneTriggerPhase::Result{}); }));
    runPendingEvents();
    ASSERT_EQ(surface->state(), TarrowState::expanded);

    advanceInSteps(clock, 3.9);
    EXPECT_EQ(surface->state(), TarrowState::expanded) << "4 s, not 3.6 s";
    advanceInSteps(clock, 0.2);
    EXPECT_EQ(surface->state(), TarrowState::compact);
}

// Content preparation and the file-manager intake.

TEST_F(AppRuntimeTest, ANewTextCopyReplacesAFilePreparation)
{
    makeAttached();
    // The phase is checked before events run, because the change must happen within the call
    // itself. A task that began later would leave a moment in which the copy seems to have been
    // ignored.
    runtime->handleDoubleCopy(filesCopy({writeFile("a.txt", "Some text in a file.")}));
    EXPECT_TRUE(phaseIs(OrvaneTriggerPhase::Preparing{})) << "preparing before the handler returns";
    EXPECT_TRUE(runtime->shouldPresentTriggeredResult());

    runPendingEvents(); // the file is being read

    runtime->handleDoubleCopy(textCopy("Copied text wins."));
    // Waits until the file's preparation has really ended. Checking earlier could pass just
    // because the replaced work had not yet had its chance to add an item.
    ASSERT_TRUE(waitUntil([&] { return runtime->contentPreparation().unfinishedPreparations() == 0; }));
    runPendingEvents();
    ASSERT_EQ(model().history().size(), 1u) << "the file's late result is dropped";
    EXPECT_EQ(model().history()[0].sourceText(), "Copied text wins.");
}

TEST_F(AppRuntimeTest, SkippedFilesAreNamedAndTheNoticeSurvivesThePanelOpening)
{
    // Up to three names are listed in full, and after that only the rest is counted: five files
    // give three names and "2 more".
    EXPECT_EQ(AppRuntime::skippedFilesMessage({"a.pdf"}), "Skipped unreadable files: a.pdf.");
    EXPECT_EQ(AppRuntime::skippedFilesMessage({"a", "b", "c"}), "Skipped unreadable files: a, b, c.");
    EXPECT_EQ(AppRuntime::skippedFilesMessage({"a", "b", "c", "d"}), "Skipped unreadable files: a, b, c, and 1 more.");
    EXPECT_EQ(AppRuntime::skippedFilesMessage({"a", "b", "c", "d", "e"}),
              "Skipped unreadable files: a, b, c, and 2 more.");

    makeAttached();
    runtime->preferences().automaticallyClosesUnattendedResults.set(false);
    const std::string readable = writeFile("notes.txt", "Readable text.");
    // One readable and one empty file. The empty one counts as unreadable and is named, but it
    // does not stop the other from being summarized.
    runtime->handleDoubleCopy(filesCopy({readable, writeFile("empty.txt", "")}));
    ASSERT_TRUE(waitUntil([&] { return generator.lastCallStarted(); }));
    EXPECT_EQ(state().errorMessage(), "Skipped unreadable files: empty.txt.");

    generator.calls.back()->send("Summary.");
    generator.calls.back()->finish();
    ASSERT_TRUE(waitUntil([&] { return phaseIs(OrvaneTriggerPhase::Result{}); }));
    runPendingEvents();
    EXPECT_EQ(surface->state(), TarrowState::expanded);
    // Opening the panel for the result must not wipe the notice, since the compact panel may not
    // have shown it to the user.
    EXPECT_EQ(state().errorMessage(), "Skipped unreadable files: empty.txt.") << "kept as the panel opens";
}

TEST_F(AppRuntimeTest, APreparationFailureOpensTheHistoryOnlyWhenTheResultWasToBeShown)
{
    // Runs the same failure twice: with the panel left alone, and with it dismissed while the file
    // was being looked for.
    for (const bool hiddenMeanwhile : {false, true}) {
        runtime.reset();
        coordinator.reset();
        makeAttached();
        runtime->preferences().automaticallyClosesUnattendedResults.set(false);
        // Names a file that was never written, so reading it must fail.
        const std::string missing =
            QUrl::fromLocalFile(QString::fromStdString((folder / "gone.txt").string())).toString().toStdString();
        runtime->handleDoubleCopy(filesCopy({missing}));
        if (hiddenMeanwhile) {
            coordinator->dismissTarrow();
        }
        ASSERT_TRUE(waitUntil([&] { return state().errorMessage().has_value(); })) << hiddenMeanwhile;
        runPendingEvents();

        // The phase goes back to Idle, not Failure. The error stands in the status and the route
        // is the history in both runs, while the panel opens only in the one where it was not
        // hidden.
        EXPECT_TRUE(phaseIs(OrvaneTriggerPhase::Idle{}));
        EXPECT_EQ(model().route(), OrvaneRoute::history);
        EXPECT_FALSE(runtime->shouldPresentTriggeredResult());
        // The first move is the compact panel shown during the preparation. What follows is either
        // the opening with the error or just the hiding the test asked for.
        EXPECT_EQ(surface->moves(), hiddenMeanwhile ? (std::vector{Move::compact, Move::hide})
                                                    : (std::vector{Move::compact, Move::expand}))
            << hiddenMeanwhile;
    }
}

TEST_F(AppRuntimeTest, ACopyTooLargeToReadSaysSoAndAsksForNothing)
{
    using Payload = CopiedPasteboardPayload;
    // The payloads arrive with no bytes and a flag that says they were too large. The flag has to
    // be looked at before the contents, or the copy would pass for an empty one.
    const std::vector<std::pair<Payload, std::string>> cases{
        {Payload{Payload::ImageData{.bytes = "", .typeIdentifier = "image/png", .tooLarge = true}},
         "The copied image is larger than 64 MB."},
        {Payload{Payload::Text{.text = "", .tooLarge = true}}, "The copied text is larger than 64 MB."},
    };
    for (const auto& [payload, message] : cases) {
        SCOPED_TRACE(message);
        runtime.reset();
        coordinator.reset();
        makeAttached();
        runtime->handleDoubleCopy(DoubleCopyEvent{.payload = payload});
        ASSERT_TRUE(waitUntil([&] { return state().errorMessage().has_value(); }));
        EXPECT_EQ(state().errorMessage(), message);
        EXPECT_TRUE(phaseIs(OrvaneTriggerPhase::Idle{}));
        EXPECT_TRUE(model().history().empty());
    }
}

TEST_F(AppRuntimeTest, FilesFromTheFileManagerAreAlwaysSummarizedWithoutAReadinessCheck)
{
    // No connection is ready and the default action is translate. Neither may influence files that
    // the file manager sends.
    makeAttached(false);
    runtime->preferences().defaultAction.set(OrvaneAction::translate);
    const std::string file = writeFile("report.txt", "Quarterly report.");
    // The handler takes plain paths, while a copy carries file URLs, so the URL from writeFile is
    // turned back into a path.
    const std::string path = QUrl(QString::fromStdString(file)).toLocalFile().toStdString();

    runtime->handleDoubleCopy(filesCopy({file}));
    EXPECT_EQ(windows.onboardingSteps, std::vector{OnboardingStep::ai}) << "copied files do check the connection";
    EXPECT_TRUE(phaseIs(OrvaneTriggerPhase::Idle{}));
    windows.onboardingSteps.clear();

    // No value returned means that the request was accepted; a string would be a message for the
    // sender. The phase is already Preparing when the call returns.
    EXPECT_EQ(channel.handler({path}), std::nullopt);
    EXPECT_TRUE(phaseIs(OrvaneTriggerPhase::Preparing{}));
    EXPECT_TRUE(windows.onboardingSteps.empty()) << "no setup window for files sent from outside";
    ASSERT_TRUE(waitUntil([&] { return generator.lastCallStarted(); }));
    const OrvaneRequest& request = generator.calls[0]->request;
    // Summarize, although the preference says translate. The trigger is recorded as manual,
    // because no double copy took place.
    EXPECT_EQ(request.generationMetadata.promptPreferences.action(), OrvaneAction::summarize);
    EXPECT_EQ(request.invocationMetadata.trigger, OrvaneTriggerSource::manual);
}

// Files a desktop entry hands over ("Open With", or a double click the file manager remembers)
// are named in the banner and sent only by its button; whatever takes the banner or the panel
// away drops them.
TEST_F(AppRuntimeTest, FilesADesktopEntryHandsOverAreSentOnlyByTheBannersButton)
{
    makeAttached();
    // This marker as the first entry turns a list of paths into an offer. Without it, the same
    // list is sent at once, as the test above shows.
    const std::string offer = ServicesRequestChannel::offerFilesRequest;
    const std::string first = (folder / "notes.md").string();
    // The name holds the single byte 0xE9, which is not valid UTF-8 here, and a line break. Both
    // are legal in a Linux file name, and each is shown as one U+FFFD, so the banner keeps to a
    // single line.
    const std::string second = (folder / "caf\xE9\nmenu.md").string();
    std::ofstream(first) << "Notes.";
    std::ofstream(second) << "Menu.";
    // Hands a file over and checks what holds for each offer: the panel opens, nothing is prepared
    // and the number of generator calls stays the same. The status is returned for checks on its
    // text and button.
    const auto offered = [&](const std::string& path) {
        const std::size_t calls = generator.calls.size();
        EXPECT_EQ(channel.handler({offer, path}), std::nullopt);
        runPendingEvents();
        EXPECT_EQ(surface->state(), TarrowState::expanded) << "the panel opens with the offer";
        EXPECT_FALSE(phaseIs(OrvaneTriggerPhase::Preparing{}));
        EXPECT_EQ(generator.calls.size(), calls) << "nothing is sent by the hand-over";
        return state().status();
    };

    std::optional<TarrowStatus> status = offered(first);
    ASSERT_TRUE(status && status->button);
    EXPECT_EQ(status->message, "Files to summarize: notes.md. Nothing is sent until you click Summarize.");
    status = offered(second);
    ASSERT_TRUE(status && status->button);
    EXPECT_EQ(status->message, "Files to summarize: caf\uFFFD\uFFFDmenu.md. Nothing is sent until you click Summarize.")
        << "a second hand-over replaces the first, its name as plain text";

    // The banner's click: the status goes, then the button acts.
    state().status = std::nullopt;
    // The local copy of the status keeps the button alive after the state has been cleared.
    // Performing it must still send the files, because clicking takes the banner away first.
    status->button->perform();
    EXPECT_TRUE(phaseIs(OrvaneTriggerPhase::Preparing{}));
    ASSERT_TRUE(waitUntil([&] { return generator.lastCallStarted(); }));
    ASSERT_EQ(generator.calls.size(), 1u);
    // Only the second file is in the request, since the later offer replaced the earlier one and
    // was not added to it.
    EXPECT_NE(generator.calls[0]->request.sourceText.find("Menu."), std::string::npos);
    EXPECT_EQ(generator.calls[0]->request.sourceText.find("Notes."), std::string::npos);
    EXPECT_EQ(generator.calls[0]->request.generationMetadata.promptPreferences.action(), OrvaneAction::summarize);
    generator.calls[0]->send("Summary.");
    generator.calls[0]->finish();
    ASSERT_TRUE(waitUntil([&] { return phaseIs(OrvaneTriggerPhase::Result{}); }));

    // Dismissed, hidden with the panel, or replaced by a double copy: nothing stays to be sent.
    const std::vector<std::pair<const char*, std::function<void()>>> endings{
        {"dismissed", [&] { state().status = std::nullopt; }},
        {"the panel hides",
         [&] {
             coordinator->dismissTarrow();
             runPendingEvents();
         }},
        {"a double copy", [&] { runtime->handleDoubleCopy(textCopy("Copied twice.")); }},
    };
    for (const auto& [ending, end] : endings) {
        SCOPED_TRACE(ending);
        ASSERT_TRUE(offered(first));
        EXPECT_TRUE(runtime->offersHandedOverFiles());
        end();
        EXPECT_FALSE(runtime->offersHandedOverFiles());
        EXPECT_FALSE(state().status() && state().status()->button) << "no button is left to send them";
    }
    // The double copy's own answer ends as any does.
    ASSERT_TRUE(waitUntil([&] { return generator.calls.size() == 2 && generator.lastCallStarted(); }));
    generator.calls.back()->send("Summary of the copy.");
    generator.calls.back()->finish();
    ASSERT_TRUE(waitUntil([&] { return phaseIs(OrvaneTriggerPhase::Result{}); }));
}

// A name's characters that reorder text (embeddings, overrides, isolates) show as marks in the
// banner and in the skipped-files line, so neither the name nor the sentence after it is turned
// round; the request carries the names as they are.
TEST_F(AppRuntimeTest, FormattingCharactersInFileNamesShowAsMarksAndAreSentAsTheyAre)
{
    makeAttached();
    // Shown as it is stored, "invoice\u202Ecod.txt" would read "invoicetxt.doc".
    const std::string invoice = (folder / "invoice\u202Ecod.txt").string();
    // This file is empty and will be skipped, so its name also goes through the message about
    // unreadable files.
    const std::string empty = (folder / "\u2067empty\u2069.txt").string();
    std::ofstream(invoice) << "Invoice total.";
    std::ofstream(empty) << "";
    EXPECT_EQ(channel.handler({ServicesRequestChannel::offerFilesRequest, invoice, empty}), std::nullopt);
    runPendingEvents();
    const std::optional<TarrowStatus> status = state().status();
    ASSERT_TRUE(status && status->button);
    EXPECT_EQ(status->message, "Files to summarize: invoice\uFFFDcod.txt, \uFFFDempty\uFFFD.txt. Nothing is sent "
                               "until you click Summarize.");

    state().status = std::nullopt;
    status->button->perform();
    ASSERT_TRUE(waitUntil([&] { return generator.lastCallStarted(); }));
    EXPECT_EQ(state().errorMessage(), "Skipped unreadable files: \uFFFDempty\uFFFD.txt.");
    // The model gets the file's name with the original character in it. Only what is shown in the
    // panel is changed.
    EXPECT_NE(generator.calls.back()->request.sourceText.find("--- File: invoice\u202Ecod.txt ---"), std::string::npos)
        << generator.calls.back()->request.sourceText;
    generator.calls.back()->send("Summary.");
    generator.calls.back()->finish();
    ASSERT_TRUE(waitUntil([&] { return phaseIs(OrvaneTriggerPhase::Result{}); }));

    // Every one of them, and nothing else: joiners, marks and right-to-left letters stay.
    for (const char32_t formatting : {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069}) {
        // Puts each character between two letters, so a mark that was missed, doubled or swallowed
        // its neighbour would show in the comparison.
        const std::string name = "a" + QString::fromUcs4(&formatting, 1).toStdString() + "b.txt";
        EXPECT_EQ(AppRuntime::skippedFilesMessage({name}), "Skipped unreadable files: a\uFFFDb.txt.")
            << std::hex << std::uint32_t(formatting);
    }
    // The right-to-left mark U+200F and the joiner U+200D must stay. Replacing the joiner would
    // break the emoji into two, and Hebrew letters are ordinary text.
    EXPECT_EQ(AppRuntime::skippedFilesMessage({"\u05E9\u05DC\u05D5\u05DD\u200F.txt", "\U0001F469\u200D\U0001F4BB.md"}),
              "Skipped unreadable files: \u05E9\u05DC\u05D5\u05DD\u200F.txt, \U0001F469\u200D\U0001F4BB.md.");
}

// More files than the panel takes, offered or sent: the panel says so at once, reads none and
// offers no button that could not work.
TEST_F(AppRuntimeTest, MoreFilesThanThePanelTakesAreRefusedWithItsWordsWhetherOfferedOrSent)
{
    std::vector<std::string> files;
    // Writes 13 real files, one more than the 12 the message allows, so the refusal can come only
    // from their number.
    for (int index = 0; index < 13; ++index) {
        files.push_back((folder / ("note" + std::to_string(index) + ".md")).string());
        std::ofstream(files.back()) << "Note.";
    }
    std::vector<std::string> offer{ServicesRequestChannel::offerFilesRequest};
    offer.insert(offer.end(), files.begin(), files.end());
    // The two lists differ only in the marker at the front, so the offer and the direct request
    // are held to the same outcome.
    for (const auto& request : {offer, files}) {
        SCOPED_TRACE(request.front());
        runtime.reset();
        coordinator.reset();
        makeAttached();
        // The handler accepts the request and the refusal appears in the panel, which opens for
        // it. Returning a message would have told the sender instead.
        EXPECT_EQ(channel.handler(request), std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return state().errorMessage().has_value(); }));
        runPendingEvents();
        EXPECT_EQ(state().errorMessage(), "Select no more than 12 files at once.");
        EXPECT_FALSE(state().status() && state().status()->button);
        EXPECT_FALSE(runtime->offersHandedOverFiles());
        EXPECT_EQ(surface->state(), TarrowState::expanded);
        EXPECT_TRUE(generator.calls.empty());
    }
}

TEST_F(AppRuntimeTest, FilesSentAfterTheRuntimeWentReachNothingOfIt)
{
    // As in the program: the request channel outlives the runtime, which takes the desktop's
    // applications with it.
    runtimeOwnedApplications = std::make_shared<FakeDesktopApplications>();
    makeAttached();
    // Gives up the fixture's share, which leaves the runtime as the owner. The fake applications
    // now disappear together with it.
    runtimeOwnedApplications.reset();
    ASSERT_TRUE(channel.handler);
    // A copy of the handler, as held by a request that was already being served. Taking the
    // handler out of the channel cannot reach this copy.
    const ServicesRequestChannel::Handler keptByARequestInFlight = channel.handler;
    const std::string path = (folder / "late.txt").string();

    runtime.reset();
    EXPECT_FALSE(channel.handler) << "the runtime takes its handler back";
    // The copy must notice that its runtime has gone and answer with a sentence, without touching
    // the runtime or the applications it owned.
    EXPECT_EQ(keptByARequestInFlight({path}), "Orvane is quitting. Send the files again once it has started.");
}

TEST_F(AppRuntimeTest, EveryHistoryNoticeReachesTheStatusAndSurvivesAResultOpeningThePanel)
{
    makeAttached();
    runtime->preferences().automaticallyClosesUnattendedResults.set(false);
    model().historyPersistenceNotice = std::string("History could not be saved.");
    EXPECT_EQ(state().errorMessage(), "History could not be saved.");
    state().setErrorMessage(std::nullopt);
    // Sets the same text again after the message was cleared. A check that passed on only changed
    // values would hide the second failure to save.
    model().historyPersistenceNotice = std::string("History could not be saved.");
    EXPECT_EQ(state().errorMessage(), "History could not be saved.") << "a repeated notice is shown again";
    model().historyPersistenceNotice = std::nullopt;
    EXPECT_EQ(state().errorMessage(), "History could not be saved.") << "no notice clears nothing";

    runtime->handleDoubleCopy(textCopy("Text to summarize."));
    runPendingEvents();
    EXPECT_EQ(state().errorMessage(), std::nullopt) << "a new copy clears older messages";
    // Arrives while the answer is being made, after the copy has cleared the older messages. It
    // must still be there when the finished answer opens the panel.
    model().historyPersistenceNotice = std::string("History could not be saved.");
    generator.calls.back()->send("Summary.");
    generator.calls.back()->finish();
    ASSERT_TRUE(waitUntil([&] { return phaseIs(OrvaneTriggerPhase::Result{}); }));
    runPendingEvents();
    EXPECT_EQ(surface->state(), TarrowState::expanded);
    EXPECT_EQ(state().errorMessage(), "History could not be saved.");
}

TEST_F(AppRuntimeTest, AnAnswerCutShortOpensThePanelWithAWarningThatSaysWhy)
{
    makeAttached();
    runtime->preferences().automaticallyClosesUnattendedResults.set(false);
    runtime->handleDoubleCopy(textCopy("Text to translate."));
    runPendingEvents();
    generator.calls.back()->send("Half a transl");
    // Ends the stream for length and not normally. The text received so far is kept as the answer,
    // with the reason stored beside it.
    generator.calls.back()->finish(AIFinishReason{AIFinishReason::Length{}});
    ASSERT_TRUE(waitUntil([&] { return phaseIs(OrvaneTriggerPhase::Result{}); }));
    runPendingEvents();

    // The sentence is expected as a warning and not as an error, since there is an answer to read.
    const TarrowStatus cutOff{"This answer was cut off at the model's length limit.", TarrowStatusSeverity::warning};
    EXPECT_EQ(surface->state(), TarrowState::expanded);
    EXPECT_EQ(state().status(), cutOff);
    EXPECT_EQ(model().history().front().output(OrvaneAction::summarize)->text, "Half a transl");
    EXPECT_EQ(model().history().front().output(OrvaneAction::summarize)->finishReason, OrvaneFinishReason::length);

    // Shown again, the answer says again why it is short: the panel opening on it, and the item
    // opened from the history list. Another result or tab takes the sentence away.
    coordinator->compactTarrow();
    runPendingEvents();
    ASSERT_EQ(surface->state(), TarrowState::compact);
    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    runPendingEvents();
    EXPECT_EQ(state().status(), cutOff) << "the panel opening on it";
    // Leaving the answer for the list removes the sentence, because it belongs to the answer on
    // view and not to the panel.
    model().route = OrvaneRoute::history;
    runPendingEvents();
    EXPECT_EQ(state().status(), std::nullopt) << "the history list";
    // A copy of the item, so the steps below do not depend on a reference into the model's list.
    const OrvaneHistoryItem cutShort = model().history().front();
    model().show(cutShort, OrvaneAction::summarize);
    runPendingEvents();
    EXPECT_EQ(state().status(), cutOff) << "opened from the list";
    // The translation tab has no shortened answer of its own, so the sentence goes, and it returns
    // with the summary tab.
    model().select(OrvaneAction::translate);
    runPendingEvents();
    EXPECT_EQ(state().status(), std::nullopt) << "another tab";
    model().select(OrvaneAction::summarize);
    runPendingEvents();
    EXPECT_EQ(state().status(), cutOff);

    // An error showing stays.
    state().setErrorMessage("Automatic save failed.");
    // Goes to the list and back to the shortened answer. Neither the clearing nor the warning may
    // replace an error that is already on view.
    model().route = OrvaneRoute::history;
    model().show(cutShort, OrvaneAction::summarize);
    runPendingEvents();
    EXPECT_EQ(state().errorMessage(), "Automatic save failed.");
    EXPECT_EQ(state().status()->severity, TarrowStatusSeverity::error);
}

// Windows and settings.

TEST_F(AppRuntimeTest, OpeningSettingsTwiceMakesOneWindowAndCompactsThePanelEachTime)
{
    makeAttached();
    // Opens the panel first, so that the change to compact can be seen.
    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    runPendingEvents();
    surface->transitions.clear();

    runtime->showSettings();
    runPendingEvents();
    runtime->showSettings();
    runPendingEvents();
    // The window is made at the first call and reused at the second, while being brought forward
    // happens both times.
    EXPECT_EQ(windows.settingsMade, 1);
    EXPECT_EQ(windows.settingsBroughtForward, 2);
    EXPECT_EQ(surface->state(), TarrowState::compact);

    // Closes the settings window and starts the setup at its welcome step, although onboarding was
    // already marked as done.
    runtime->showOnboardingFromSettings();
    EXPECT_EQ(windows.settingsClosed, 1);
    EXPECT_EQ(windows.onboardingSteps, std::vector{OnboardingStep::welcome});
}

TEST_F(AppRuntimeTest, ResetPutsTheProductSettingsBackAndKeepsThePanelDarkAndSolid)
{
    makeAttached();
    runtime->preferences().defaultAction.set(OrvaneAction::translate);
    runtime->preferences().doubleCopyInterval.set(0.9);
    runtime->resetAllSettings();

    EXPECT_EQ(runtime->preferences().defaultAction(), OrvaneAction::summarize);
    // Compares with the changed value only, so the test does not depend on what the default
    // interval is.
    EXPECT_NE(runtime->preferences().doubleCopyInterval(), 0.9);
    // A reset of the shell's appearance must not undo what attaching enforced, so dark and solid
    // have to hold afterwards as well.
    EXPECT_EQ(state().appearancePreferences().chromePalette, TarrowChromePalette::dark);
    EXPECT_EQ(state().appearancePreferences().surfaceStyle, TarrowSurfaceStyle::solid);
}

TEST_F(AppRuntimeTest, ASignInBringsForwardTheWindowItStartedIn)
{
    makeAttached();
    // Each success gets a new ID. Two sign-ins from the same window are then different values, and
    // the second one is noticed too.
    auto succeed = [&](ChatGPTLoginSource source) {
        runtime->aiConfiguration().lastChatGPTLoginSuccess =
            ChatGPTLoginSuccess{.id = Uuid::random(), .source = source};
        runPendingEvents();
    };

    succeed(ChatGPTLoginSource::settings);
    EXPECT_EQ(windows.settingsMade, 1) << "a closed settings window opens";
    EXPECT_EQ(windows.settingsBroughtForward, 1);
    succeed(ChatGPTLoginSource::settings);
    EXPECT_EQ(windows.settingsBroughtForward, 2);

    // A sign-in begun in the setup raises that window and leaves the count for settings where it
    // was.
    succeed(ChatGPTLoginSource::onboarding);
    EXPECT_EQ(windows.onboardingRaised, 1);
    EXPECT_EQ(windows.settingsBroughtForward, 2);
}

TEST_F(AppRuntimeTest, RequestsCountAsNotchOnlyWhenTheShellSaysSo)
{
    makeRuntime();
    // Before attach there is no shell to ask, so floating is the answer.
    EXPECT_EQ(runtime->analyticsInvocationMetadata().resolvedPresentation(), OrvanePresentation::floating)
        << "not attached";
    makeCoordinator();
    runtime->attach(*coordinator);
    // With auto the screen decides, while an explicit notch or floating wins over it, even where
    // the screen says otherwise.
    struct Case {
        TarrowPresentation presentation;
        bool notchedScreen;
        OrvanePresentation expected;
    };
    for (const Case& c : {Case{TarrowPresentation::auto_, false, OrvanePresentation::floating},
                          Case{TarrowPresentation::auto_, true, OrvanePresentation::notch},
                          Case{TarrowPresentation::notch, false, OrvanePresentation::notch},
                          Case{TarrowPresentation::floating, true, OrvanePresentation::floating}}) {
        // The notch is described by the free areas on either side of it. On the 1000 wide screen
        // they cover 0 to 400 and 600 to 1000, which leaves 200 for the notch. Without both areas
        // the screen counts as plain.
        screens.list.front().auxiliaryTopLeftArea =
            c.notchedScreen ? std::optional(QRectF(0, 0, 400, 30)) : std::nullopt;
        screens.list.front().auxiliaryTopRightArea =
            c.notchedScreen ? std::optional(QRectF(600, 0, 400, 30)) : std::nullopt;
        TarrowAppearancePreferences appearance = state().appearancePreferences();
        appearance.presentation = c.presentation;
        state().replaceAppearancePreferences(appearance);
        EXPECT_EQ(runtime->analyticsInvocationMetadata().resolvedPresentation(), c.expected);
    }
    // The shell goes while the runtime stays, the reverse of the usual order. The runtime must
    // notice this and fall back to floating, not use a shell that no longer exists.
    coordinator.reset();
    EXPECT_EQ(runtime->analyticsInvocationMetadata().resolvedPresentation(), OrvanePresentation::floating)
        << "shell gone";
}

// Usage events, update probes, launch at login and the activation policy.

AnalyticsPropertyValue flag(bool value)
{
    return {AnalyticsPropertyValue::Boolean{value}};
}
AnalyticsPropertyValue text(std::string value)
{
    return {AnalyticsPropertyValue::String{std::move(value)}};
}

TEST_F(AppRuntimeTest, EachStartRecordsItsLaunchAndAnUnfinishedSetupOnce)
{
    makeRuntime();
    // The client is made and the launch recorded as the runtime is constructed, before a shell
    // exists.
    ASSERT_EQ(analytics.configurations.size(), 1u);
    const auto& superProperties = analytics.configurations[0].superProperties;
    EXPECT_EQ(superProperties.at("platform"), "linux");
    EXPECT_EQ(superProperties.at("environment"), "release");
    EXPECT_FALSE(superProperties.at("app_version").empty());
    EXPECT_FALSE(superProperties.at("build_number").empty());
    EXPECT_EQ(analytics.events,
              (decltype(analytics.events){
                  {"app_launched", {{"is_first_launch", flag(true)}, {"has_completed_onboarding", flag(false)}}}}));
    makeCoordinator();
    runtime->attach(*coordinator);
    // The second attach must not add another onboarding_started event.
    runtime->attach(*coordinator);
    EXPECT_EQ(analytics.names(), (std::vector<std::string>{"app_launched", "onboarding_started"}));
    EXPECT_EQ(analytics.events.back().second, (AnalyticsEvent::Properties{{"is_first_launch", flag(true)}}));

    // The next start is not the first, though setup was never finished.
    runtime.reset();
    // The defaults stay while runtime and shell are replaced, which makes this a second start on
    // the same machine. The mark written by the first start decides the flag.
    coordinator.reset();
    analytics.events.clear();
    makeRuntime();
    EXPECT_FALSE(runtime->isFirstLaunch());
    EXPECT_EQ(analytics.events.front().second.at("is_first_launch"), flag(false));
}

TEST_F(AppRuntimeTest, WindowsAndGenerationsAreRecordedWhileUsageDataIsShared)
{
    makeAttached();
    EXPECT_EQ(analytics.names(), std::vector<std::string>{"app_launched"}) << "setup done: no onboarding_started";
    analytics.events.clear();

    runtime->showSettings();
    // The window is already visible at this call, so it is brought forward without another
    // settings_opened event.
    runtime->showSettings();
    runtime->showOnboardingFromSettings();
    runtime->handleDoubleCopy(textCopy("Copied twice to summarize."));
    runPendingEvents();
    ASSERT_EQ(generator.calls.size(), 1u);
    // Counts as 8 characters: 5 letters, a space, one emoji and a full stop. The emoji consists of
    // two code points, hand and skin tone, but is one character.
    generator.calls.back()->send("Short 👍🏽.");
    generator.calls.back()->finish();
    ASSERT_TRUE(waitUntil([&] { return phaseIs(OrvaneTriggerPhase::Result{}); }));
    runtime->handleDoubleCopy(textCopy("Another text to summarize."));
    runPendingEvents();
    generator.calls.back()->fail(HTTPTransportError::timedOut());
    ASSERT_TRUE(waitUntil([&] { return phaseIs(OrvaneTriggerPhase::Failure{}); }));

    EXPECT_EQ(analytics.names(), (std::vector<std::string>{"settings_opened", "onboarding_restarted", "summary_started",
                                                           "summary_completed", "summary_started", "summary_failed"}))
        << "settings opened twice while visible counts once; one started event per request";
    // Index 3 is summary_completed, after the two window events and summary_started.
    const auto& completed = analytics.events[3].second;
    EXPECT_EQ(completed.at("trigger"), text("double_copy"));
    EXPECT_EQ(completed.at("presentation"), text("floating"));
    EXPECT_EQ(completed.at("ai_provider"), text("openrouter"));
    EXPECT_EQ(completed.at("output_character_count"), (AnalyticsPropertyValue{AnalyticsPropertyValue::Integer{8}}));
    EXPECT_TRUE(completed.contains("duration_ms"));

    // Taking back the consent opts the client out at once. The restart of the setup after it would
    // be a seventh event, and the count stays at six.
    runtime->preferences().sharesAnonymousUsageData.set(false);
    EXPECT_TRUE(analytics.optedOut);
    runtime->showOnboardingFromSettings();
    EXPECT_EQ(analytics.events.size(), 6u) << "nothing is recorded once usage data is off";
}

TEST_F(AppRuntimeTest, TheSetupWindowTheUpdateProbeAndTheKeyringWaitForThePanelsFirstFrame)
{
    runTask(keychain.saveCredential("sk-or-saved", "openRouter"));
    runTask(keychain.saveCredential("secret_notion", std::string(NotionPluginConfiguration::apiKeyAccount)));
    // Taken after the two keys were saved, because saving uses the keychain as well. Later counts
    // are compared with this one.
    const int accessesBeforeStart = keychain.accessCount();
    std::vector<std::function<void()>> putOff;
    // Collects the postponed work instead of running it, which holds the moment before the first
    // frame for as long as the test needs.
    afterFirstPanelFrame = [&](std::function<void()> work) { putOff.push_back(std::move(work)); };
    makeRuntime();
    makeCoordinator();
    runtime->attach(*coordinator);
    runPendingEvents();
    ASSERT_NE(runtime->doubleCopyMonitor(), nullptr) << "copies are watched from the start";
    EXPECT_TRUE(windows.onboardingSteps.empty());
    EXPECT_EQ(updater.backgroundChecks, 0);
    EXPECT_EQ(keychain.accessCount(), accessesBeforeStart) << "the keyring was asked before the first frame";
    EXPECT_TRUE(runtime->aiConfiguration().configuredTokenProviders().empty()) << "the keyring was read at once";
    ASSERT_FALSE(putOff.empty());

    // Takes the list out before running it. Work that postpones more work would add to putOff, and
    // growing a vector while looping over it would invalidate the loop.
    for (auto& work : std::exchange(putOff, {})) {
        work();
    }
    runPendingEvents();
    EXPECT_EQ(windows.onboardingSteps, std::vector{OnboardingStep::welcome});
    EXPECT_EQ(updater.backgroundChecks, 1);
    EXPECT_EQ(runtime->aiConfiguration().configuredTokenProviders(), std::set<AIProvider>{AIProvider::openRouter});
    // The cast gives null if the first plugin is another one, so it is checked before use.
    auto* notion = dynamic_cast<NotionPlugin*>(runtime->plugins().plugins().front());
    ASSERT_NE(notion, nullptr);
    EXPECT_TRUE(notion->configuration().hasAPIKey()) << "the Notion key was not read after the first frame";
}

TEST_F(AppRuntimeTest, ACopyWaitsForTheKeyringToAnswerBeforeItDecidesThereIsNoKey)
{
    runTask(keychain.saveCredential("sk-or-saved", "openRouter"));
    // Drops the postponed work altogether. The read of the keyring can then be started only by the
    // copy itself.
    afterFirstPanelFrame = [](std::function<void()>) {};
    makeRuntime();
    runtime->preferences().hasCompletedOnboarding.set(true);
    makeCoordinator();
    runtime->attach(*coordinator);

    // A copy before the panel's first frame starts the read; while the keyring has not
    // answered (an unlock prompt, a slow service) the copy waits, and the next one replaces it.
    keychain.holdsOperations = true;
    runtime->handleDoubleCopy(textCopy("First text to summarize."));
    runtime->handleDoubleCopy(textCopy("Second text to summarize."));
    runPendingEvents();
    // Neither an answer nor the setup window: until the keyring has replied, the runtime can say
    // neither that a key exists nor that it is missing.
    EXPECT_TRUE(generator.calls.empty());
    EXPECT_TRUE(windows.onboardingSteps.empty()) << "no key is not known yet";
    EXPECT_TRUE(phaseIs(OrvaneTriggerPhase::Preparing{})) << "the compact panel shows the copy is being worked on";
    EXPECT_EQ(surface->state(), TarrowState::compact);
    // Releases the held keyring operations one at a time and runs events in between, because an
    // answered operation can lead to the next.
    for (int round = 0; round < 10; ++round) {
        keychain.releaseNext();
        runPendingEvents();
    }
    keychain.holdsOperations = false;
    EXPECT_TRUE(windows.onboardingSteps.empty()) << "the saved key was not found";
    // Two copies were made while waiting and only one call came of them, with the second text. The
    // first was replaced and not queued.
    ASSERT_EQ(generator.calls.size(), 1u);
    EXPECT_EQ(generator.calls[0]->request.sourceText, "Second text to summarize.");
}

TEST_F(AppRuntimeTest, ACopyWithTheKeyLockedInTheKeyringAsksToUnlockAgainAndNeverOpensTheSetup)
{
    runTask(keychain.saveCredential("sk-or-saved", "openRouter"));
    keychain.isLocked = true;
    // The user closes the unlock prompt. The key exists but cannot be read, which has to be told
    // apart from having no key.
    keychain.unlockAnswer = InMemoryKeychain::UnlockAnswer::dismissed;
    makeRuntime();
    runtime->preferences().hasCompletedOnboarding.set(true);
    makeCoordinator();
    runtime->attach(*coordinator);
    // Waits for the read begun at attachment, so that its prompt is counted before the copy causes
    // another.
    runTask(runtime->aiConfiguration().storedCredentialsRead());
    runPendingEvents();
    ASSERT_EQ(keychain.unlockPromptCount(), 1) << "the start asked once";

    runtime->handleDoubleCopy(textCopy("Text to summarize."));
    runTask(runtime->aiConfiguration().storedCredentialsRead());
    runPendingEvents();
    EXPECT_EQ(keychain.unlockPromptCount(), 2) << "the copy asked once more";
    // Opening the setup would suggest that the key has to be entered again. The message asks for
    // the keyring to be unlocked instead.
    EXPECT_TRUE(windows.onboardingSteps.empty()) << "the saved key is not lost";
    EXPECT_TRUE(generator.calls.empty());
    EXPECT_EQ(state().errorMessage(), "The keyring is locked. Unlock it to use your saved key.");

    // Unlocked at the next copy's prompt: that copy goes on with the saved key.
    keychain.unlockAnswer = InMemoryKeychain::UnlockAnswer::unlocked;
    runtime->handleDoubleCopy(textCopy("Second text to summarize."));
    runTask(runtime->aiConfiguration().storedCredentialsRead());
    runPendingEvents();
    EXPECT_EQ(keychain.unlockPromptCount(), 3);
    ASSERT_EQ(generator.calls.size(), 1u);
    EXPECT_EQ(generator.calls[0]->request.sourceText, "Second text to summarize.");
}

TEST_F(AppRuntimeTest, UpdateProbesRunAtAttachmentOnActivationAndOnExpansionAtMostEverySixHours)
{
    makeRuntime();
    EXPECT_TRUE(updater.started);
    EXPECT_EQ(updater.configuration->feedURL, "https://updates.example/appcast.xml");
    EXPECT_EQ(updater.backgroundChecks, 0) << "nothing before the shell is ready";
    runtime->preferences().hasCompletedOnboarding.set(true);
    makeCoordinator();
    runtime->attach(*coordinator);
    // The probe at attachment is made regardless of the spacing, but it sets the time from which
    // the six hours are counted.
    EXPECT_EQ(updater.backgroundChecks, 1) << "one forced probe per start";
    updater.finishCheck();

    activation.activate();
    // Activation and expansion are both tried with the date unchanged, and neither starts a check,
    // as no time has passed since the last one.
    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    runPendingEvents();
    EXPECT_EQ(updater.backgroundChecks, 1) << "the forced probe counts as the last one";

    // Six hours are 21,600 seconds. The step is exactly that long, so the limit itself is already
    // enough for a new probe.
    now = now.addingSeconds(6 * 3600);
    activation.activate();
    EXPECT_EQ(updater.backgroundChecks, 2) << "coming back six hours later";
    activation.activate();
    EXPECT_EQ(updater.backgroundChecks, 2) << "never while a check runs";
    updater.finishCheck();

    now = now.addingSeconds(6 * 3600);
    // The panel is folded first, so that the next call is a real expansion. Opening a panel that
    // is open already would be no change of state.
    coordinator->compactTarrow();
    runPendingEvents();
    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    runPendingEvents();
    EXPECT_EQ(updater.backgroundChecks, 3) << "the panel expanding six hours later";
}

TEST_F(AppRuntimeTest, ResetTurnsLaunchAtLoginOff)
{
    // Set before the runtime is made, as if launch at login had been registered in an earlier
    // session.
    loginItems.current = LoginItemStatus::enabled;
    makeAttached();
    EXPECT_EQ(runtime->launchAtLogin().state(), LaunchAtLoginController::State::enabled);
    runtime->resetAllSettings();
    // One change and no more: the reset unregisters through the service, and the controller's
    // state follows.
    EXPECT_EQ(loginItems.changes, std::vector<std::string>{"unregister"});
    EXPECT_EQ(runtime->launchAtLogin().state(), LaunchAtLoginController::State::disabled);
}

TEST_F(AppRuntimeTest, ClosingSettingsAndOpeningSetupInOneTurnNeverMakesTheApplicationAnAccessory)
{
    FakeDesktopCompositing compositing;
    ViewContextFixture view;
    OnboardingWindowController* onboarding = nullptr;
    // Named with this-> because the local variable has the same name as the fixture's method and
    // hides it from this point on.
    auto environment = this->environment();
    // Uses the real settings window here, and the real setup window below. Their showing and
    // closing is what changes the activation policy, and the fakes would not do that.
    environment.makeSettingsWindow = SettingsWindowMaker{
        .defaults = defaults, .screens = screens, .displayIdentities = identities, .browser = browser};
    environment.makeOnboardingWindow = [&](AppRuntime& runtime,
                                           AppState& appState) -> std::unique_ptr<OnboardingWindowPresenting> {
        auto controller = std::make_unique<OnboardingWindowController>(
            OnboardingWindowController::Services{.appState = appState,
                                                 .preferences = runtime.preferences(),
                                                 .aiConfiguration = runtime.aiConfiguration(),
                                                 .launchAtLogin = runtime.launchAtLogin(),
                                                 .model = runtime.model(),
                                                 .foregroundSurfaces = runtime.foregroundSurfaces(),
                                                 .compositing = compositing,
                                                 .context = view.context},
            [] {});
        // Keeps a plain pointer for the test while the runtime takes the controller. It may be
        // used only as long as that runtime lives.
        onboarding = controller.get();
        return controller;
    };
    runtime = std::make_unique<AppRuntime>(std::move(environment));
    runtime->preferences().hasCompletedOnboarding.set(true);
    makeCoordinator();
    runtime->attach(*coordinator);
    runPendingEvents();
    using Policy = TarrowActivationPolicy::Policy;
    // Drops what was applied while attaching, so the lists below begin with the settings window.
    activationPolicy.applied.clear();

    runtime->showSettings();
    runPendingEvents();
    EXPECT_EQ(activationPolicy.applied, std::vector{Policy::regular});

    // One window closes and the other opens within the same turn. If accessory were applied at the
    // close, the list would read regular, accessory, regular.
    runtime->showOnboardingFromSettings();
    runPendingEvents();
    EXPECT_EQ(activationPolicy.applied, std::vector{Policy::regular}) << "the setup window took over in the same turn";

    ASSERT_NE(onboarding, nullptr);
    onboarding->close();
    // Checked before events run: the switch back is queued and not made inside close(). That delay
    // is what lets another window take over in the same turn.
    EXPECT_EQ(activationPolicy.applied, std::vector{Policy::regular}) << "the return waits one turn";
    runPendingEvents();
    EXPECT_EQ(activationPolicy.applied, (std::vector{Policy::regular, Policy::accessory}));
    // The setup window's views move on this test's clocks: they go first.
    TearDown();
}

} // namespace
