// The panel's home content with a full history, on the offscreen platform: how long the list of
// 500 items takes to be built and painted (goal under 15 ms), what each scroll frame costs
// (goal under 8 ms), and how many frames a second the page transition between the list and an
// open result paints (goal 60). A whole-process timing on the real frame clock.

#include "ScriptedGenerator.h"
#include "ScriptedHistoryStore.h"
#include "Services/AppPreferencesStore.h"
#include "Ports/BrowserOpening.h"
#include "Services/OrvaneAppModel.h"
#include "Ports/PlainTextPasteboard.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "InertPorts.h"
#include "TimingSamples.h"
#include "Views/History/OrvaneHistoryView.h"
#include "Views/OrvaneTarrowRootView.h"
#include "Views/OrvaneViewContext.h"
#include "fake/InMemoryUserDefaults.h"
#include "linux/BootTimeClock.h"
#include "linux/IdleThreadPool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the paints of one widget and when each came.
class PaintClock final : public QObject {
public:
    // Readings of elapsed in nanoseconds, in the order the paints came. One frame adds an entry
    // for each filtered widget it repaints, so the size is not a frame count.
    std::vector<qint64> paintTimes;
    // Started once and never restarted, so that paint times and the start and began readings in
    // main share one zero.
    QElapsedTimer elapsed;

    PaintClock() { elapsed.start(); }

protected:
    // The time is taken before the widget handles the paint. Passing the event on to the base
    // class, which filters nothing, lets the painting go ahead as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            paintTimes.push_back(elapsed.nsecsElapsed());
        }
        return QObject::eventFilter(watched, event);
    }
};

// Dates fall by one second per index, so the items run from newest to oldest: item 0 is at
// 1,800,000,000 and item 499 at 1,799,999,501.
std::vector<OrvaneHistoryItem> fullHistory()
{
    std::vector<OrvaneHistoryItem> items;
    for (int index = 0; index < 500; ++index) {
        std::string text = "Copied passage number " + std::to_string(index)
                           + ": a paragraph long enough to take both preview lines of its row, as most copies do, "
                             "and then some more words that the row elides.";
        items.emplace_back(Uuid::random(), std::move(text), CopyMetadata{}, std::vector<OrvaneOutput>{},
                           Date{1'800'000'000.0 - index});
    }
    return items;
}

// Divides nanoseconds rather than asking the timer for whole milliseconds, so 1,250,000 ns gives
// 1.25 and not 1.
double milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication is constructed, which is when Qt picks its platform
    // plugin. A platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Drops all Qt messages, warnings included; take this out to see them while changing the
    // bench.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);
    keepIdlePoolThreads();

    // The objects from here to items are shared by the blocks below and declared first, so they
    // outlive every window built on them.
    BootTimeClock clock;
    TarrowFrameClock frameClock(clock);
    NoBrowser browser;
    NoPasteboard pasteboard;
    OrvaneViewContext context{clock, frameClock, [] { return Date::now(); }, pasteboard, browser, {}};
    TarrowEnvironment environment;
    const auto items = fullHistory();

    // Building and painting the list; the first build also fills the preview cache.
    std::vector<double> builds;
    for (int run = 0; run < 60; ++run) {
        QWidget window;
        environment.attachTo(&window);
        window.resize(504, 300);
        // Started after the window exists and has its size, so only the list's construction,
        // showing and painting are counted.
        QElapsedTimer timer;
        timer.start();
        auto* list = new OrvaneHistoryView(
            context, {items, {}}, [](const auto&) {}, [](const auto&) {}, &window);
        list->setGeometry(0, 0, 504, 300);
        window.show();
        // Paints before returning, which keeps the work inside the timing; update() would only
        // queue it.
        window.repaint();
        builds.push_back(milliseconds(timer));
        // Handles what showing the window left queued, outside the timing and before the window is
        // destroyed along with its child list.
        QApplication::processEvents();
    }
    std::printf("list of 500 items built and painted: first %.2f ms, median %.2f ms, 95th percentile %.2f ms "
                "(goal under 15 ms)\n",
                builds.front(), percentile(builds, 0.5), percentile(builds, 0.95));

    // Scrolling a frame's worth (6 points) at a time through the whole list.
    {
        QWidget window;
        environment.attachTo(&window);
        window.resize(504, 300);
        auto* list = new OrvaneHistoryView(
            context, {items, {}}, [](const auto&) {}, [](const auto&) {}, &window);
        list->setGeometry(0, 0, 504, 300);
        window.show();
        // Lets queued events run before the scroll range is read, so they are not charged to the
        // first frames.
        runEventsFor(200);
        QScrollBar* bar = list->scrollArea()->verticalScrollBar();
        std::vector<double> frames;
        // Stops at the last multiple of 6 within the range: a maximum of 100 gives 0 to 96, which
        // is 17 frames. A maximum of 0 still gives one.
        for (int value = 0; value <= bar->maximum(); value += 6) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(value);
            window.repaint();
            frames.push_back(milliseconds(timer));
        }
        std::printf(
            "scroll frames through 500 items (%zu frames): median %.2f ms, 95th percentile %.2f ms, worst %.2f ms "
            "(goal under 8 ms)\n",
            frames.size(), percentile(frames, 0.5), percentile(frames, 0.95), percentile(frames, 1.0));
    }

    // The page transition: the list gives way to an open result and back, on the real frame clock.
    {
        InMemoryUserDefaults defaults;
        AppPreferencesStore preferences(defaults, [] { return OutputLanguagePreference::english; });
        ScriptedGenerator generator;
        ScriptedHistoryStore store;
        auto stored = items;
        for (auto& item : stored) {
            OrvaneOutput output;
            output.text = "A finished summary of " + item.sourceText();
            output.generationMetadata.promptPreferences = OrvanePromptPreferences{SummaryPromptPreferences{}};
            // Keeps the id, source text, metadata and dates, and differs from the old item only in
            // carrying one finished output.
            item = OrvaneHistoryItem(item.id(), item.sourceText(), item.metadata(), {output}, item.createdAt(),
                                     item.updatedAt());
        }
        // Filled before the model is built on this store; the flips below call front() on the
        // model's history, which must not be empty by then.
        store.loadResult.items = stored;
        OrvaneAppModel model(
            generator, store, OrvaneRequestFactory(preferences), clock, [] { return OrvaneInvocationMetadata{}; },
            nullptr, nullptr, nullptr, nullptr);
        runEventsFor(300);
        QWidget window;
        environment.attachTo(&window);
        window.resize(504, 340);
        // Owned by the window, which is declared after the model and preferences and so is
        // destroyed before them.
        auto* root = new OrvaneTarrowRootView(model, preferences, context, &window);
        root->setGeometry(0, 0, 504, 340);
        window.show();
        runEventsFor(300);

        PaintClock paints;
        window.installEventFilter(&paints);
        // An event filter sees only the object it is installed on, so each descendant needs its
        // own.
        for (QWidget* child : window.findChildren<QWidget*>()) {
            child->installEventFilter(&paints);
        }
        std::vector<double> rates;
        // Even flips open the newest item and odd ones go back to the list, so the six make three
        // round trips.
        for (int flip = 0; flip < 6; ++flip) {
            paints.paintTimes.clear();
            if (flip % 2 == 0) {
                model.show(model.history().front(), OrvaneAction::summarize);
            } else {
                model.route = OrvaneRoute::history;
            }
            QApplication::processEvents();
            const qint64 start = paints.elapsed.nsecsElapsed();
            // The transition may not have begun after one pass of the event loop; the wait for it
            // is capped at 100 ms.
            while (!root->isTransitioning() && paints.elapsed.nsecsElapsed() - start < 100'000'000) {
                QApplication::processEvents();
            }
            const qint64 began = paints.elapsed.nsecsElapsed();
            while (root->isTransitioning()) {
                // Returns once nothing is pending or after about 2 ms, so the end of the
                // transition is noticed promptly.
                QApplication::processEvents(QEventLoop::AllEvents, 2);
            }
            const double seconds = static_cast<double>(paints.elapsed.nsecsElapsed() - began) / 1e9;
            // One frame is one or more paints within the same turn; count distinct paint moments.
            int frames = 0;
            // One second before the clock's zero, so the first paint always passes the gap test.
            qint64 last = -1'000'000'000;
            for (const qint64 time : paints.paintTimes) {
                // Paints up to 4 ms after a counted one belong to the same frame. With paints at
                // 0.5, 1.2, 17.1 and 17.9 ms after began, the first and third count, giving 2
                // frames. Only a counted paint moves last, and paints before began are ignored.
                if (time >= began && time - last > 4'000'000) {
                    ++frames;
                    last = time;
                }
            }
            if (seconds > 0) {
                // For example, 15 frames in 0.25 s is a rate of 60.
                rates.push_back(frames / seconds);
            }
            runEventsFor(150);
        }
        std::printf("page transition between list and result: median %.1f frames a second over %zu transitions "
                    "(goal 60)\n",
                    percentile(rates, 0.5), rates.size());
    }
    return 0;
}
