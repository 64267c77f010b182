// The settings window on a private X server with openbox, as a whole-process timing: its first
// show (the controller made, the window mapped and painted), a change of category with the new
// page painted, one keystroke in the summary instructions with its write into the defaults
// file and the repaint, as main-thread CPU time, and the wake-ups of an open window left alone
// on each of the Actions, Appearance and Shortcuts pages.
// Goals: first show under 150 ms, a category change under 30 ms, a keystroke under 8 ms,
// no wake-up in 20 s. Run by scripts/bench.sh; needs Xvfb and openbox.
//
//   SettingsWindowTimings [--runs N] [--idle-seconds S]

#include "IdleWakeups.h"
#include "PrivateXApplication.h"
#include "TimingSamples.h"
#include "WindowPaintWatcher.h"
#include "UnusedBrowser.h"
#include "UnusedModelsClient.h"
#include "UnusedTokenClient.h"
#include "../tests/application/Views/Settings/SettingsPageFakes.h"

#include "Views/ForegroundSurfaceActivationController.h"
#include "Plugins/Core/PluginRegistry.h"
#include "Services/LaunchAtLogin/LaunchAtLoginController.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "Views/OrvaneViewContext.h"
#include "Views/Settings/Components/SettingsTextArea.h"
#include "Views/Settings/OrvaneSettingsWindow.h"
#include "Views/Settings/OrvaneSettingsWindowController.h"
#include "Views/Settings/Pages/ActionsSettingsPage.h"
#include "Views/Settings/SettingsRootView.h"
#include "fake/FakeActivationPolicy.h"
#include "fake/FakeApplicationActivation.h"
#include "fake/InMemoryKeychain.h"
#include "fake/ManualClock.h"
#include "linux/BootTimeClock.h"
#include "linux/JsonFileUserDefaults.h"
#include "linux/qt/QtPlainTextPasteboard.h"
#include "linux/qt/QtTarrowScreens.h"
#include "linux/x11/XRandrDisplayIdentities.h"
#include "linux/x11/XcbConnection.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char** argv)
{
    int runs = 20;
    int idleSeconds = 20;
    // Stops one short of the end so that argv[i + 1] exists; an option given last without a value
    // is ignored and the default stays.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--idle-seconds") == 0) {
            idleSeconds = std::atoi(argv[i + 1]);
        }
    }

    // Comes first because the widgets, screens and X connection below need a running application
    // and display.
    PrivateXApplication session(argc, argv);
    // Declared before the defaults, so the folder is removed only after the object that writes
    // into it is gone.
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
    FakeActivationPolicy activationPolicy;
    ForegroundSurfaceActivationController foregroundSurfaces(activationPolicy);
    AppState appState;
    XcbConnection connection;
    QtTarrowScreens screens;
    XRandrDisplayIdentities identities(connection);
    BootTimeClock clock;
    TarrowFrameClock frameClock(clock);
    QtPlainTextPasteboard pasteboard;
    OrvaneViewContext context{clock, frameClock, [] { return Date::now(); }, pasteboard, browser, {}};
    FakeLoginItemService loginItem;
    FakeApplicationActivation activation;
    LaunchAtLoginController launchAtLogin(loginItem, activation);
    FakeUpdates updates;
    PluginRegistry plugins(PluginRegistry::Plugins{}, defaults, [](OrvanePluginID, OrvanePluginInvocationSource) {});
    // A long text of 900 characters, so that keystrokes are measured with much to lay out and
    // write.
    preferences.summaryInstructions.set(std::string(900, 'x'));

    // Returns a new set of references on each call, one for every controller made; the objects
    // themselves are shared, so all the windows work on the same preferences.
    const auto services = [&] {
        return SettingsWindowServices{.preferences = preferences,
                                      .aiConfiguration = aiConfiguration,
                                      .defaults = defaults,
                                      .systemAppearance = TarrowSystemAppearance::shared(),
                                      .foregroundSurfaces = foregroundSurfaces,
                                      .appState = appState,
                                      .plugins = plugins,
                                      .launchAtLogin = launchAtLogin,
                                      .updates = updates.controller,
                                      .screens = screens,
                                      .displayIdentities = identities,
                                      .viewContext = context,
                                      .browser = browser};
    };

    // First show: each run a controller of its own, as the runtime makes it on first need.
    std::vector<double> firstShows;
    // Run 0 is kept apart because it pays for what the process does only once. The conditional
    // assignment below evaluates just one side: run 0 writes here and appends nothing, later runs
    // write into the element that emplace_back has just added.
    double coldFirstShow = 0;
    // At least three rounds, so there are samples besides the cold one: the default of 20 gives 10
    // rounds and nine samples, --runs 2 gives three rounds and two samples.
    for (int run = 0; run < std::max(runs / 2, 3); ++run) {
        QElapsedTimer timer;
        timer.start();
        auto controller = std::make_unique<OrvaneSettingsWindowController>(services());
        // Watching starts before the window is brought forward, so its first paint cannot be
        // missed. Being declared after the controller, the watcher is also destroyed before the
        // window it watches.
        WindowPaintWatcher watcher(controller->window());
        controller->bringForward();
        watcher.waitForPaintAfter(0);
        const double elapsed = timer.nsecsElapsed() / 1e6;
        (run == 0 ? coldFirstShow : firstShows.emplace_back()) = elapsed;
        controller->close();
        // Gives the closing time to finish outside the timer, so it does not burden the next
        // round.
        runEventsFor(100);
    }
    std::printf("first show, the process's first: %.1f ms\n", coldFirstShow);
    reportSamples("first show of a new window", firstShows, "ms", "goal under 150 ms");

    // This one controller serves all the remaining measurements, which are about a window already
    // open.
    OrvaneSettingsWindowController controller(services());
    controller.bringForward();
    // Lets the opening settle, so its late paints are not taken for those of the first category
    // change.
    runEventsFor(500);
    auto* root = dynamic_cast<SettingsRootView*>(static_cast<OrvaneSettingsWindow&>(controller.window()).content());
    WindowPaintWatcher watcher(controller.window());

    std::vector<double> switches;
    const std::array categories{SettingsCategory::actions, SettingsCategory::appearance, SettingsCategory::shortcuts,
                                SettingsCategory::ai, SettingsCategory::general};
    // With the default of 20 runs this makes 40 changes, eight to each of the five categories.
    // Neighbours in the cycle differ, also from general back to actions, so after the first run
    // each step really changes the page.
    for (int run = 0; run < runs * 2; ++run) {
        // Read before navigating, so that a paint made during the call itself counts as the new
        // one.
        const int before = watcher.paints;
        QElapsedTimer timer;
        timer.start();
        root->navigate(categories[static_cast<std::size_t>(run) % categories.size()]);
        watcher.waitForPaintAfter(before);
        switches.push_back(timer.nsecsElapsed() / 1e6);
        // Outside the sample: what the change leaves behind runs here instead of in the next
        // measurement.
        runEventsFor(30);
    }
    reportSamples("category change with the new page painted", switches, "ms", "goal under 30 ms");

    // The sweep ends on general, the fifth category, so the Actions page has to be brought back
    // before it is looked up by type and its field used.
    root->navigate(SettingsCategory::actions);
    runEventsFor(200);
    auto* page = dynamic_cast<ActionsSettingsPage*>(root->page());
    QPlainTextEdit* field = page->instructions()->field();
    field->setFocus();
    // The cursor goes to the end so that typing appends to the existing text.
    field->moveCursor(QTextCursor::End);
    runEventsFor(200);
    // Types `count` letters straight into the field and returns one CPU time for each, in
    // milliseconds. The events bypass the X server and its input handling, so only the
    // application's own work is measured.
    const auto keystrokes = [&](int count) {
        std::vector<double> samples;
        for (int run = 0; run < count; ++run) {
            const int before = watcher.paints;
            // Thread CPU time stands still while the thread sleeps, so waiting for the paint adds
            // nothing by itself, and work on other threads is not included.
            const double start = threadCpuSeconds() * 1e3;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            // sendEvent runs the handlers before it returns and does not take ownership, so an
            // event on the stack is enough; a posted event would have to be on the heap.
            QCoreApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCoreApplication::sendEvent(field, &release);
            watcher.waitForPaintAfter(before);
            samples.push_back(threadCpuSeconds() * 1e3 - start);
            runEventsFor(20);
        }
        return samples;
    };
    // At most 90 letters on top of the 900 already there, so this series ends at 990 characters or
    // fewer; filling up to the limit comes only afterwards.
    const std::vector<double> typed = keystrokes(std::min(runs * 2, 90));
    reportSamples("instructions keystroke, written and repainted, main-thread CPU", typed, "ms", "goal under 8 ms");
    field->moveCursor(QTextCursor::End);
    // Adds one character per pass and stops once the length reaches the limit, so that each
    // keystroke of the next series tries to go beyond it.
    while (field->toPlainText().size() < ActionsSettingsPage::instructionsLimit) {
        field->insertPlainText(QStringLiteral("b"));
    }
    runEventsFor(100);
    reportSamples("keystroke past the limit, cut, written and repainted, main-thread CPU", keystrokes(runs), "ms",
                  "goal under 8 ms");
    // Writes out what the typing left pending, so that no late save falls into the idle
    // measurement.
    defaults.flush();
    // A focused text field blinks its cursor on a timer, and each blink would count as a wake-up.
    field->clearFocus();
    controller.window().activateWindow();
    // Left alone: the pointer away from the window, so no swatch's tooltip comes and goes.
    QCursor::setPos(controller.window().geometry().bottomRight() + QPoint(40, 40));

    // Each page is measured for the full idle time, so the default of 20 s makes this loop last
    // about a minute.
    for (const SettingsCategory category :
         {SettingsCategory::actions, SettingsCategory::appearance, SettingsCategory::shortcuts}) {
        root->navigate(category);
        // The page change and its repaints must be over before counting starts, or they would be
        // taken for idle wake-ups.
        runEventsFor(300);
        const IdleWakeups idle = measureIdleWakeups(std::chrono::seconds(idleSeconds), std::chrono::milliseconds(500));
        std::printf("open window idle on %s for %.0f s: %ld wake-ups (%s), %.2f ms CPU (goal 0 wake-ups)\n",
                    std::string(SettingsCategoryText::title(category)).c_str(), idle.seconds, idle.wakeUps,
                    idle.byThread().c_str(), idle.cpuSeconds * 1e3);
    }
    controller.close();
    return 0;
}
