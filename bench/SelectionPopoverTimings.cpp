// The selection popover's costs, as a whole-process timing on the offscreen platform: what
// one keystroke in the search field computes over 200 items (the filter, the visible items,
// the highlight and the list height), the same keystroke through the widget (the list's rows
// rebuilt), and the popover's first paint with 100 items, from construction to a painted frame.

#include "Views/Components/OrvaneSelectionPopover.h"
#include "linux/IdleThreadPool.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Section = OrvaneSelectionPopover::Section;

// `count` model-like items in two titled sections, with accents and provider names to fold.
std::vector<Section> sections(int count)
{
    // Five vendors and eight names have no common factor, so their pairs repeat only after 40
    // items. Item 41 is "Gemini 2.5 Pro 41" from Google Gemini, with the value vendor-1/model-41.
    const char* vendors[] = {"OpenAI", "Google Gemini", "Claude", "OpenRouter", "Mistral"};
    const char* names[] = {"GPT-5 mini",    "Gemini 2.5 Pro", "Claude Opus", "Llama 3.3 70B",
                           "Mistral Large", "Qwen 3 Coder",   "DeepSeek R1", "Cr\u00e8me Br\u00fbl\u00e9e Preview"};
    std::vector<Section> result{{"latest", "Latest", {QColor(52, 168, 83), QColor(48, 209, 88)}, {}},
                                {"previous", "Previous", {QColor(214, 130, 0), QColor(255, 159, 10)}, {}}};
    for (int index = 0; index < count; ++index) {
        const std::string title = std::string(names[index % 8]) + " " + std::to_string(index);
        const std::string vendor = vendors[index % 5];
        // The index keeps values unique. Item 1 gives vendor-1/model-1, the value main passes as
        // the selection, so the list needs at least two items to contain it.
        const std::string value = "vendor-" + std::to_string(index % 5) + "/model-" + std::to_string(index);
        // The first half goes to "latest" and the rest to "previous": 200 items split 100 and 100,
        // while 5 items would split 2 and 3.
        result[index < count / 2 ? 0 : 1].items.push_back({.value = value,
                                                           .title = title,
                                                           .icon = OrvaneSelectionIcon::asset("ProviderLogoOpenAI"),
                                                           .searchTerms = {value, vendor}});
    }
    return result;
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Types "gemini pro", deletes back to "gemini", then starts over with "creme", which matches the
// accented title only if accents are folded, and ends with "zz", which occurs in no item. Each
// entry differs from the one before, also from the last to the first of the next round, so every
// step is a real change of text.
const std::vector<std::string> keystrokes{
    "g",         "ge",       "gem",     "gemi",   "gemin", "gemini", "gemini ", "gemini p", "gemini pr", "gemini pro",
    "gemini pr", "gemini p", "gemini ", "gemini", "c",     "cr",     "cre",     "crem",     "creme",     "zz"};

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which reads the variable; a platform already chosen
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    keepIdlePoolThreads();

    // The model alone, with no widget, so the first figures hold no layout or painting.
    OrvaneSelectionPopover::Model model(sections(200), "vendor-1/model-1");
    model.appear();
    constexpr int rounds = 50;
    double worstModel = 0;
    auto start = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        for (const auto& query : keystrokes) {
            const auto keystroke = Clock::now();
            model.setQuery(query);
            // The height is computed from the sections just filtered, so one sample covers both
            // steps of the same keystroke.
            const auto shown = model.filteredSections();
            const int height = OrvaneSelectionPopover::Model::listHeight(shown);
            (void)height;
            worstModel = std::max(worstModel, millisecondsSince(keystroke));
        }
    }
    // 50 rounds of 20 queries make 1000 keystrokes. The total also holds the clock readings
    // between them, so the average errs slightly upwards.
    const double perModelKeystroke = millisecondsSince(start) / (rounds * keystrokes.size());

    OrvaneSelectionPopover typed(
        sections(200), "vendor-1/model-1", "Search models", [](const std::string&) {}, [] {});
    typed.show();
    // Handles the events of showing the window first, so that the first keystroke does not pay for
    // them.
    QApplication::processEvents();
    double worstWidget = 0;
    start = Clock::now();
    for (int round = 0; round < 10; ++round) {
        for (const auto& query : keystrokes) {
            const auto keystroke = Clock::now();
            // setText signals the change before it returns, so work done directly in response is
            // timed. The loop processes no events, so repaints that Qt leaves to the event loop
            // stay out of the figure.
            typed.searchField()->setText(QString::fromStdString(query));
            worstWidget = std::max(worstWidget, millisecondsSince(keystroke));
        }
    }
    const double perWidgetKeystroke = millisecondsSince(start) / (10 * keystrokes.size());

    constexpr int openings = 20;
    std::vector<double> paints;
    for (int opening = 0; opening < openings; ++opening) {
        // The clock starts before the items are made, so building the 100 items counts towards the
        // opening as well.
        const auto begin = Clock::now();
        OrvaneSelectionPopover popover(
            sections(100), "vendor-1/model-1", "Search models", [](const std::string&) {}, [] {});
        popover.show();
        // grab renders the widget into the pixmap before returning, so the frame is complete
        // without waiting for the event loop.
        const QPixmap frame = popover.grab();
        paints.push_back(millisecondsSince(begin));
        (void)frame;
        // Runs after the sample is taken, and clears the events of this popover before it is
        // destroyed at the end of the round.
        QApplication::processEvents();
    }
    // Has to be read before the sort, which loses the order of the openings. The first one also
    // bears work done once per process.
    const double firstOpening = paints.front();
    std::sort(paints.begin(), paints.end());

    std::printf("Selection filter: 200 items: %.3f ms per keystroke on average, %.3f ms at worst (goal 1 ms)\n",
                perModelKeystroke, worstModel);
    std::printf("Selection popover: 200 items: %.3f ms per keystroke with the list rebuilt, %.3f ms at worst\n",
                perWidgetKeystroke, worstWidget);
    // Index 10 of 20 sorted samples is the upper of the two middle ones. The worst may be the
    // first opening itself, as that is not left out.
    std::printf(
        "Selection popover: first paint with 100 items: %.1f ms median, %.1f ms at worst, %.1f ms the first time "
        "in the process (goal 30 ms)\n",
        paints[paints.size() / 2], paints.back(), firstOpening);
    return 0;
}
