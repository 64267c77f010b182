// The main-thread cost of a streamed Markdown answer in the result view, following its end:
// 32 KB arriving in 2,000 pieces at a model's pace (one every 10 ms) through the 80 ms
// coalescer the generation uses, as the application shows it; the same with every piece
// shown, laid out and painted; the document alone; and a finished 32 KB answer shown at once.
// A whole-process timing on the offscreen platform.

#include "OrvaneCore/StreamedTextCoalescer.h"
#include "InertPorts.h"
#include "Services/BrowserOpening.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"
#include "Views/Components/FollowingOutputScrollView.h"
#include "Views/Markdown/OrvaneMarkdownView.h"
#include "fake/ManualClock.h"
#include "linux/BootTimeClock.h"
#include "linux/IdleThreadPool.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextDocument>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// An answer of about `bytes` bytes mixing what models write: headings, prose with inline
// markup, lists, code, tables, quotes and math.
std::string answer(std::size_t bytes)
{
    std::string text;
    for (int section = 0; text.size() < bytes; ++section) {
        const std::string number = std::to_string(section + 1);
        text += "## Section " + number + "\n\n";
        text += "This part explains *why* the change matters: the **first** reason is speed, the second is "
                "clarity, and `config.yaml` holds the setting. See [the guide](https://example.com/guide) "
                "for details, or compare $O(n^2)$ with $O(n \\log n)$.\n\n";
        text += "- Point one about item " + number + "\n- Point two, a little longer than the first one\n"
                "  - a nested remark\n- Point three\n\n";
        text += "```cpp\nint compute(int value)\n{\n    return value * " + number + ";\n}\n```\n\n";
        text += "| Option | Value | Effect |\n|---|---:|---|\n| speed | " + number +
                " | faster |\n| size | 12 | smaller |\n\n";
        text += "> A quoted note that ends the section " + number + ".\n\n";
    }
    text.resize(bytes);
    return text;
}

struct OutputView {
    BootTimeClock clock;
    NoBrowser browser;
    FollowingOutputScrollView scroll{clock, true};
    OrvaneMarkdownView* markdown = new OrvaneMarkdownView(browser);

    OutputView()
    {
        TarrowAppearancePreferences preferences;
        markdown->setStyle(OrvaneMarkdownView::styleFor(
            TarrowResolvedTheme::resolve(preferences, TarrowAppearance::dark, false), 15));
        markdown->setTextMargins(QMargins(2, 0, 38, 8));
        scroll.setContent(markdown);
        scroll.resize(460, 244);
        scroll.show();
        QApplication::processEvents();
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    keepIdlePoolThreads();
    const std::string text = answer(32 * 1024);
    constexpr int pieces = 2000;

    { // The first text drawn loads fonts and fills glyph caches: not part of any figure.
        OutputView warmUp;
        warmUp.markdown->showMarkdown(text);
        warmUp.scroll.grab();
    }

    double coalesced = 0;
    int renders = 0;
    {
        OutputView view;
        ManualClock clock;
        StreamedTextCoalescer coalescer(clock, secondsDuration(0.08), [&](std::string shown) {
            view.markdown->showMarkdown(shown);
            ++renders;
        });
        const double start = threadCpuSeconds();
        for (int piece = 1; piece <= pieces; ++piece) {
            coalescer.ingest(text.substr(0, text.size() * piece / pieces));
            clock.advance(secondsDuration(0.01));
            QApplication::processEvents();
            QApplication::processEvents();
        }
        coalescer.finish();
        QApplication::processEvents();
        coalesced = threadCpuSeconds() - start;
    }

    double streamed = 0;
    {
        OutputView view;
        const double start = threadCpuSeconds();
        for (int piece = 1; piece <= pieces; ++piece) {
            const std::size_t length = text.size() * piece / pieces;
            view.markdown->showMarkdown(std::string_view(text).substr(0, length));
            QApplication::processEvents(); // layout, the following scroll and the paint
            QApplication::processEvents();
        }
        QApplication::processEvents(); // the last scroll to the end
        streamed = threadCpuSeconds() - start;
        if (view.scroll.verticalScrollBar()->value() != view.scroll.verticalScrollBar()->maximum()) {
            std::fprintf(stderr, "the view stopped following\n");
            return 1;
        }
    }

    // The same stream into a document alone: parsing and building, then with its layout.
    double built = 0;
    double laidOut = 0;
    for (const bool layout : {false, true}) {
        QTextDocument document;
        document.setTextWidth(420);
        MarkdownDocumentBuilder builder(document);
        const double start = threadCpuSeconds();
        for (int piece = 1; piece <= pieces; ++piece) {
            builder.setMarkdown(std::string_view(text).substr(0, text.size() * piece / pieces));
            if (layout) {
                (void)document.size();
            }
        }
        (layout ? laidOut : built) = threadCpuSeconds() - start;
    }

    double finished = 1e9;
    for (int round = 0; round < 5; ++round) {
        OutputView view;
        const double start = threadCpuSeconds();
        view.markdown->showMarkdown(text);
        view.markdown->setFinished(true);
        QApplication::processEvents();
        view.scroll.grab();
        finished = std::min(finished, threadCpuSeconds() - start);
    }

    std::printf("Markdown: 32 KB in %d pieces, 10 ms apart, through the 80 ms coalescer: %.3f s main-thread CPU "
                "for %d renders (goal 0.5 s)\n",
                pieces, coalesced, renders);
    std::printf("Markdown: every piece shown, laid out and painted: %.3f s main-thread CPU\n", streamed);
    std::printf("Markdown: the pieces into a document alone: %.3f s, with its layout: %.3f s\n", built, laidOut);
    std::printf("Markdown: a finished 32 KB result: %.1f ms main-thread CPU (goal 30 ms)\n", finished * 1000);
    return 0;
}
