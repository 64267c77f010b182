// The plug-in buttons under a result as a whole-process timing on the offscreen platform: how
// long a registry announcement takes to refresh a two-button bar (the refresh alone, and the
// announcement through the next turn's refresh); what an idle bar costs (wake-ups, frames,
// paints: there should be none); and that the spinner of a running save asks for frames only
// while it is shown.
//
//   PluginBarTimings [--iterations N]

#include "DesignSystem/Loading/OrvaneSpinner.h"
#include "FakePlugin.h"
#include "IdleWakeups.h"
#include "Plugins/Core/PluginRegistry.h"
#include "Plugins/UI/PluginActionBar.h"
#include "Plugins/UI/PluginActionButton.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "fake/InMemoryUserDefaults.h"
#include "fake/FakePlainTextPasteboard.h"
#include "linux/BootTimeClock.h"
#include "linux/IdleThreadPool.h"
#include "Ports/BrowserOpening.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One instance is shared by the bar, its buttons and their spinners, so the count is paint events,
// not frames: a frame that repaints the bar and one button adds two. The measuring steps set it to
// zero themselves.
class PaintCounter final : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // The event goes on to the widget, which paints as it would without the counter.
        return false;
    }
};

class NoBrowser final : public BrowserOpening {
public:
    bool open(const std::string&) override { return false; }
};

// A single pass may leave work that its own handlers queued, such as a refresh followed by the
// repaint it asks for, so several passes are made. None of them waits, so a timer that is not yet
// due stays pending.
void runTurns()
{
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::processEvents();
    }
}

double microsecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Median and 99th percentile of the samples, in microseconds.
void reportSamples(const char* what, std::vector<double> samples)
{
    // The vector is a copy, so the caller's order is kept. Both figures are picked by index: 5000
    // samples give index 2500 for the median and 4950 for the 99th percentile, while 10 samples
    // give 5 and 9, the slowest. There must be at least one sample, which the lower limit on the
    // iterations ensures.
    std::ranges::sort(samples);
    const double median = samples[samples.size() / 2];
    const double p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    std::printf("%-52s median %7.2f µs  p99 %7.2f µs  (%zu runs)\n", what, median, p99, samples.size());
}

} // namespace

int main(int argc, char** argv)
{
    int iterations = 5000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
            // Text that is not a number reads as 0 and is raised to 10, so the sample vectors are
            // never empty.
            iterations = std::max(10, std::atoi(argv[++i]));
        }
    }
    keepIdlePoolThreads();
    // Qt picks its platform while the application object is constructed, so this has to come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    BootTimeClock clock;
    TarrowFrameClock frameClock(clock);
    FakePlainTextPasteboard pasteboard;
    NoBrowser browser;
    const OrvaneViewContext context{clock, frameClock, &Date::now, pasteboard, browser, {}};

    InMemoryUserDefaults defaults;
    PluginRegistry::Plugins plugins;
    plugins.push_back(std::make_unique<FakePlugin>(OrvanePluginID::notion, "Notion"));
    // The plain pointer outlasts the move of the vector into the registry below: the move hands
    // over the owning pointers and leaves the plug-in objects where they are.
    auto* notion = static_cast<FakePlugin*>(plugins.back().get());
    plugins.push_back(std::make_unique<FakePlugin>(OrvanePluginID::obsidian, "Obsidian"));
    auto* obsidian = static_cast<FakePlugin*>(plugins.back().get());
    notion->automaticSave = false;
    obsidian->automaticSave = false;
    PluginRegistry registry(std::move(plugins), defaults, [](OrvanePluginID, OrvanePluginInvocationSource) {});

    QWidget window;
    window.resize(60, 100);
    // The window owns the bar and is declared after the registry and the context, so both are
    // still there when the bar is destroyed.
    auto* bar = new PluginActionBar(context, registry, makeExecution("A result to save."), &window);
    bar->move(16, 8);
    window.show();
    runTurns();
    if (bar->buttons().size() != 2) {
        std::fprintf(stderr, "the bar shows %zu buttons, not 2\n", bar->buttons().size());
        return 1;
    }
    PaintCounter counter;
    // An event filter sees the events of the object it is installed on and not those of its
    // children, hence one installation per widget.
    bar->installEventFilter(&counter);
    for (PluginActionButton* button : bar->buttons()) {
        button->installEventFilter(&counter);
        button->spinner()->installEventFilter(&counter);
    }

    std::printf("PluginBarTimings (goal: a registry change refreshes a two-button bar in under 200 µs; an idle bar "
                "wakes nothing and paints nothing; the spinner asks for frames only while shown)\n");
    std::vector<double> refreshes;
    std::vector<double> announcements;
    for (int run = 0; run < iterations; ++run) {
        auto start = std::chrono::steady_clock::now();
        bar->refresh();
        refreshes.push_back(microsecondsSince(start));

        start = std::chrono::steady_clock::now();
        obsidian->announceChange();
        // The refresh that follows an announcement runs from the event loop, so this turn belongs
        // inside the timed span.
        QCoreApplication::processEvents();
        announcements.push_back(microsecondsSince(start));
        // A refresh still pending means the sample just taken covers the announcement without the
        // refresh, so the run ends rather than report it.
        if (bar->isRefreshPending()) {
            std::fprintf(stderr, "the announcement was not served on the next turn\n");
            return 1;
        }
    }
    reportSamples("refresh of a two-button bar", refreshes);
    reportSamples("announcement through the next turn's refresh", announcements);
    // Drains what the last announcement left queued, so that it is not counted against the idle
    // bar.
    runTurns();

    counter.paints = 0;
    const IdleWakeups idle = measureIdleWakeups(std::chrono::milliseconds(3000));
    std::printf("%-52s %5.1f wake-ups/s  %ld paints  frame clock %s  (%s)\n", "idle bar", idle.wakeUpsPerMinute() / 60,
                counter.paints, frameClock.isTicking() ? "ticking" : "stopped", idle.byThread().c_str());

    // An automatic save of the shown result holds its button's spinner.
    notion->holdsSaves = true;
    // Both flags are set before the save is queued: one lets it start automatically, the other
    // keeps it unfinished until it is resumed at the end.
    notion->automaticSave = true;
    registry.automaticSaveCoordinator().enqueue(makeExecution("A result to save."));
    runTurns();
    OrvaneSpinner* spinner = bar->button(OrvanePluginID::notion)->spinner();
    counter.paints = 0;
    const IdleWakeups spinning = measureIdleWakeups(std::chrono::milliseconds(2000));
    std::printf("%-52s %5.1f wake-ups/s  %5.1f paints/s  spinner %s\n", "spinner shown (save running)",
                spinning.wakeUpsPerMinute() / 60, counter.paints / (spinning.seconds + 0.2),
                spinner->isAnimating() ? "animating" : "still");

    // The save is still held, so the spinner's reason to turn remains and just its visibility
    // changes. The turns after it let the hiding take effect before the counter is reset.
    window.hide();
    runTurns();
    counter.paints = 0;
    const IdleWakeups hidden = measureIdleWakeups(std::chrono::milliseconds(2000));
    std::printf("%-52s %5.1f wake-ups/s  %ld paints  frame clock %s  (%s)\n", "hidden while the save runs",
                hidden.wakeUpsPerMinute() / 60, counter.paints, frameClock.isTicking() ? "ticking" : "stopped",
                hidden.byThread().c_str());
    // Lets the held save end while the registry, the bar and the window still exist.
    notion->resumeNext();
    runTurns();
    return 0;
}
