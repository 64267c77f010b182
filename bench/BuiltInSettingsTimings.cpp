// The shell's built-in settings surface in a real window on a private X server with openbox,
// as a whole-process timing: the surface built with every group open (constructed and laid
// out), a group's disclosure toggled at the frame clock's pace (process CPU over the motion, as
// a share of one core), one strength slider step with its write into the defaults file and the
// repaint (main-thread CPU), and the surface left alone (paints and wake-ups).
// Goals: built under 10 ms, a toggle under 30 % of a core, a strength step under 8 ms, no paint
// and no wake-up while idle. Run by scripts/bench.sh; needs Xvfb and openbox.
//
//   BuiltInSettingsTimings [--runs N] [--idle-seconds S]

#include "IdleWakeups.h"
#include "PrivateXApplication.h"
#include "TimingSamples.h"
#include "WindowPaintWatcher.h"

#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/Views/Settings/SettingsDisclosureSection.h"
#include "TarrowKit/App/Views/Settings/SettingsView.h"
#include "TarrowKit/App/Views/Settings/TarrowAppearanceSettingsSection.h"
#include "linux/BootTimeClock.h"
#include "linux/JsonFileUserDefaults.h"
#include "linux/qt/QtTarrowScreens.h"
#include "linux/x11/XRandrDisplayIdentities.h"
#include "linux/x11/XcbConnection.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QLayout>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    int runs = 20;
    int idleSeconds = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--idle-seconds") == 0) {
            idleSeconds = std::atoi(argv[i + 1]);
        }
    }

    // Each figure as soon as it is measured.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    PrivateXApplication session(argc, argv);
    QTemporaryDir folder;
    JsonFileUserDefaults defaults(folder.filePath("defaults.json").toStdString());
    TarrowPreferenceStorage::install(defaults);
    AppState appState;
    TarrowAppearancePreferences translucent = appState.appearancePreferences();
    translucent.surfaceStyle = TarrowSurfaceStyle::translucent;
    translucent.backdropStrength = 0.6;
    appState.replaceAppearancePreferences(translucent);
    XcbConnection connection;
    QtTarrowScreens screens;
    XRandrDisplayIdentities identities(connection);
    BootTimeClock clock;
    TarrowFrameClock frameClock(clock);

    QWidget window;
    window.setWindowTitle("Built-in settings");
    TarrowEnvironmentValues values;
    values.appState = &appState;
    TarrowEnvironment environment(values);
    environment.attachTo(&window);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(12, 12, 12, 12);
    window.resize(544, 500);
    window.show();
    runEventsFor(500);

    SettingsView::Inputs inputs;
    inputs.configuration.initiallyExpandedGroupIDs =
        std::set<std::string>{"Appearance", "Display", "Shortcut & tarrow", "Data", "About"};
    inputs.onToggleKeepOpen = [] {};
    inputs.onResetAllSettings = [] {};
    inputs.screens = &screens;
    inputs.displayIdentities = &identities;
    inputs.frameClock = &frameClock;
    inputs.clock = &clock;

    std::vector<double> builds;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto* view = new SettingsView(appState, inputs);
        column->addWidget(view);
        window.layout()->activate();
        view->scrollArea()->widget()->layout()->activate();
        builds.push_back(timer.nsecsElapsed() / 1e6);
        runEventsFor(50);
        delete view;
        runEventsFor(50);
    }
    reportSamples("surface with every group open, built and laid out", builds, "ms", "goal under 10 ms");

    auto* view = new SettingsView(appState, inputs);
    column->addWidget(view);
    runEventsFor(500);
    WindowPaintWatcher counter(window);
    // Left alone: the pointer away from the window.
    QCursor::setPos(window.geometry().bottomRight() + QPoint(60, 60));

    std::vector<double> toggles;
    for (int run = 0; run < runs; ++run) {
        // Asleep in the event loop whenever nothing is due, so the CPU is what the motion costs.
        QElapsedTimer timer;
        timer.start();
        const double start = processCpuSeconds();
        view->toggle("Display");
        sleepInEventLoopFor(0.6);
        toggles.push_back(100 * (processCpuSeconds() - start) / (timer.nsecsElapsed() / 1e9));
    }
    reportSamples("disclosure toggle over 0.6 s of motion, process CPU", toggles, "% of a core", "goal under 30 %");

    // Each appearance item has a section of its own: the strength's shows the slider.
    QSlider* slider = nullptr;
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        auto* appearance = dynamic_cast<TarrowAppearanceSettingsSection*>(widget);
        if (appearance && appearance->strengthSlider() && appearance->strengthSlider()->isVisible()) {
            slider = appearance->strengthSlider();
        }
    }
    if (!slider) {
        std::printf("strength slider not shown\n");
        return 1;
    }
    view->scrollArea()->ensureWidgetVisible(slider);
    runEventsFor(300);
    std::vector<double> moves;
    for (int run = 0; run < runs * 2; ++run) {
        const int before = counter.paints;
        const double start = threadCpuSeconds() * 1e3;
        slider->triggerAction(run % 2 == 0 ? QAbstractSlider::SliderSingleStepAdd
                                           : QAbstractSlider::SliderSingleStepSub);
        counter.waitForPaintAfter(before);
        moves.push_back(threadCpuSeconds() * 1e3 - start);
        runEventsFor(20);
    }
    reportSamples("strength step, written and repainted, main-thread CPU", moves, "ms", "goal under 8 ms");
    defaults.flush();

    runEventsFor(1000);
    const int paintsBefore = counter.paints;
    const IdleWakeups idle = measureIdleWakeups(std::chrono::seconds(idleSeconds), std::chrono::milliseconds(500));
    std::printf("surface idle for %.0f s: %d paints, %ld wake-ups (%s), %.2f ms CPU (goal no paint, no wake-up)\n",
                idle.seconds, counter.paints - paintsBefore, idle.wakeUps, idle.byThread().c_str(),
                idle.cpuSeconds * 1e3);
    return 0;
}
