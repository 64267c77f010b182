// The setup window on a private X server with openbox, as a whole-process timing: `show` to its
// first paint (a new controller each run, as the runtime makes it on first need), the process's
// CPU while the welcome step is left alone (the drifting glow and the key caps move), the
// wake-ups of a closed window, and the process's CPU while steps slide in and out, one after
// another, on the 60 fps frame clock.
// Goals: show to first paint under 150 ms; the idle welcome step under 10 % of a core; a
// hidden window 0 wake-ups in 20 s; a step transition under 30 % of a core.
// Run by scripts/bench.sh; needs Xvfb and openbox.
//
//   OnboardingTimings [--runs N] [--idle-seconds S] [--compositor]

#include "IdleWakeups.h"
#include "PrivateXApplication.h"
#include "ScriptedGenerator.h"
#include "ScriptedHistoryStore.h"
#include "TimingSamples.h"
#include "WindowPaintWatcher.h"
#include "UnusedBrowser.h"
#include "UnusedModelsClient.h"
#include "UnusedTokenClient.h"

#include "Views/ForegroundSurfaceActivationController.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Services/LaunchAtLogin/LaunchAtLoginController.h"
#include "Ports/LoginItemService.h"
#include "Services/OrvaneAppModel.h"
#include "Services/OrvaneRequestFactory.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "Views/OrvaneViewContext.h"
#include "fake/FakeActivationPolicy.h"
#include "fake/FakeApplicationActivation.h"
#include "fake/InMemoryKeychain.h"
#include "fake/ManualClock.h"
#include "linux/BootTimeClock.h"
#include "linux/JsonFileUserDefaults.h"
#include "linux/qt/QtPlainTextPasteboard.h"
#include "linux/x11/X11DesktopCompositing.h"
#include "linux/x11/XcbConnection.h"

#include <QCursor>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

// A login item that is never registered: the setup's control only shows it.
class IdleLoginItem final : public LoginItemService {
public:
    LoginItemStatus status() const override { return LoginItemStatus::notRegistered; }
    void registerLoginItem() override {}
    void unregisterLoginItem() override {}
    void openLoginItemsSettings() override {}
};

} // namespace

int main(int argc, char** argv)
{
    int runs = 20;
    int idleSeconds = 20;
    bool compositor = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--compositor") == 0) {
            compositor = true;
        } else if (i + 1 < argc && std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[i + 1]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--idle-seconds") == 0) {
            idleSeconds = std::atoi(argv[i + 1]);
        }
    }

    PrivateXApplication session(argc, argv, compositor);
    QTemporaryDir folder;
    JsonFileUserDefaults defaults(folder.filePath("defaults.json").toStdString());
    TarrowPreferenceStorage::install(defaults);
    AppPreferencesStore preferences(defaults);
    InMemoryKeychain keychain;
    UnusedTokenClient tokenClient;
    UnusedModelsClient modelsClient;
    UnusedBrowser browser;
    ManualClock manualClock;
    AIConfigurationStore aiConfiguration(keychain, tokenClient, modelsClient, browser, manualClock);
    aiConfiguration.setTokenDraft(AIProvider::openRouter, "sk-or-bench");
    FakeActivationPolicy activationPolicy;
    ForegroundSurfaceActivationController foregroundSurfaces(activationPolicy);
    AppState appState;
    IdleLoginItem loginItem;
    FakeApplicationActivation activation;
    LaunchAtLoginController launchAtLogin(loginItem, activation);
    BootTimeClock clock;
    TarrowFrameClock frameClock(clock);
    ScriptedGenerator generator;
    ScriptedHistoryStore history;
    OrvaneAppModel model(
        generator, history, OrvaneRequestFactory(preferences), clock, [] { return OrvaneInvocationMetadata{}; },
        nullptr, nullptr, nullptr, nullptr);
    XcbConnection connection;
    X11DesktopCompositing compositing(connection);
    QtPlainTextPasteboard pasteboard;
    OrvaneViewContext context{clock, frameClock, [] { return Date::now(); }, pasteboard, browser, {}};
    const OnboardingWindowController::Services services{.appState = appState,
                                                        .preferences = preferences,
                                                        .aiConfiguration = aiConfiguration,
                                                        .launchAtLogin = launchAtLogin,
                                                        .model = model,
                                                        .foregroundSurfaces = foregroundSurfaces,
                                                        .compositing = compositing,
                                                        .context = context};
    runEventsFor(300);
    std::printf("compositor: %s\n", compositing.isCompositing() ? "picom" : "none");

    std::vector<double> firstShows;
    double coldFirstShow = 0;
    for (int run = 0; run < std::max(runs / 2, 3); ++run) {
        QElapsedTimer timer;
        timer.start();
        auto controller = std::make_unique<OnboardingWindowController>(services, [] {});
        WindowPaintWatcher watcher(controller->window());
        controller->show(OnboardingStep::welcome);
        watcher.waitForPaintAfter(0);
        const double elapsed = timer.nsecsElapsed() / 1e6;
        (run == 0 ? coldFirstShow : firstShows.emplace_back()) = elapsed;
        controller->close();
        runEventsFor(100);
    }
    std::printf("show to first paint, the process's first: %.1f ms\n", coldFirstShow);
    reportSamples("show to first paint of a new controller", firstShows, "ms", "goal under 150 ms");

    OnboardingWindowController controller(services, [] {});
    controller.show(OnboardingStep::welcome);
    runEventsFor(1500);
    QCursor::setPos(controller.window().geometry().bottomRight() + QPoint(60, 60));
    const IdleWakeups welcome = measureIdleWakeups(std::chrono::seconds(idleSeconds), std::chrono::milliseconds(500));
    std::printf("welcome step left alone for %.0f s: %.1f %% of a core, %ld wake-ups (%s) (goal under 10 %%)\n",
                welcome.seconds, 100 * welcome.cpuSeconds / welcome.seconds, welcome.wakeUps,
                welcome.byThread().c_str());

    // Steps sliding in and out: forward from the default action to the try-it step and back.
    controller.show(OnboardingStep::action);
    runEventsFor(800);
    OnboardingView& view = *controller.view();
    std::vector<double> transitions;
    for (int run = 0; run < runs; ++run) {
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        if (view.flow().step() == OnboardingStep::action) {
            view.flow().moveForward();
        } else {
            view.flow().moveBack();
        }
        // Asleep in the event loop whenever nothing is due, so the CPU is what the motion costs.
        while (view.transition()->isRunning()) {
            sleepInEventLoopFor(0.02);
        }
        const double wall = timer.nsecsElapsed() / 1e9;
        transitions.push_back(100 * (processCpuSeconds() - cpuBefore) / wall);
        runEventsFor(200);
    }
    std::printf("step transition over %zu runs: median %.1f %%, 95th percentile %.1f %%, highest %.1f %% of a core "
                "(goal under 30 %%)\n",
                transitions.size(), percentile(transitions, 0.5), percentile(transitions, 0.95),
                percentile(transitions, 1));

    controller.close();
    runEventsFor(500);
    const IdleWakeups hidden = measureIdleWakeups(std::chrono::seconds(idleSeconds), std::chrono::milliseconds(500));
    std::printf("closed window for %.0f s: %ld wake-ups (%s), %.2f ms CPU (goal 0 wake-ups)\n", hidden.seconds,
                hidden.wakeUps, hidden.byThread().c_str(), hidden.cpuSeconds * 1e3);
    return 0;
}
