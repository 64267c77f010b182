// The main-thread cost of a streamed Markdown answer in the result view, following its end:
// 32 KB arriving in 2,000 pieces at a model's pace (one every 10 ms) through the 80 ms
// coalescer the generation uses, as the application shows it; the same with every piece
// shown, laid out and painted; the document alone; and a finished 32 KB answer shown at once.
// Then long single blocks against plain paragraphs of the same size, each streamed in 400
// pieces, every piece shown: one table, one list, one fenced block, and paragraphs whose code
// spans hold "]:" (a Python slice). Each should cost at most 3 times the paragraphs.
// A whole-process timing on the offscreen platform.

#include "OrvaneCore/StreamedTextCoalescer.h"
#include "InertPorts.h"
#include "ModelAnswer.h"
#include "TimingSamples.h"
#include "Ports/BrowserOpening.h"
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

// About `bytes` bytes of one kind of block, as a model writes it.
enum class BlockKind { paragraphs, table, list, fence, slices };

std::string blocks(BlockKind kind, std::size_t bytes)
{
    std::string text;
    if (kind == BlockKind::table) {
        text = "| Row | Setting | Value | Effect |\n|---|---|---:|---|\n";
    } else if (kind == BlockKind::fence) {
        text = "```python\n";
    }
    for (int index = 1; text.size() < bytes; ++index) {
        const std::string number = std::to_string(index);
        switch (kind) {
        case BlockKind::paragraphs:
            text += "Paragraph " + number
                    + " says *why* the change matters, and `config.yaml` holds the "
                      "setting for it.\n\n";
            break;
        case BlockKind::table:
            text += "| " + number + " | `cache.size` | " + number
                    + "0 | keeps **more** answers around for the next request, until the store is full |\n";
            break;
        case BlockKind::list:
            text += "- Item " + number + " says *why* the change matters, and `config.yaml` holds the setting for it\n";
            break;
        case BlockKind::fence:
            text += "    total_" + number + " = sum(value * " + number + " for value in values[1:])\n";
            break;
        case BlockKind::slices:
            text += "Paragraph " + number
                    + " loops `for item in items[1:]:` and *drops* the first, as "
                      "`{k[0]: v}` keys.\n\n";
            break;
        }
    }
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
        markdown->setStyle(
            OrvaneMarkdownView::styleFor(TarrowResolvedTheme::resolve(preferences, TarrowAppearance::dark, false), 15));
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
    const std::string text = modelAnswer(32 * 1024);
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

    // Long blocks against paragraphs, each 32 KB in 400 pieces, every piece shown (the stream
    // at a model's pace is about as many coalesced updates).
    struct Stream {
        const char* name;
        BlockKind kind;
        double seconds = 0;
    };
    Stream streams[] = {{"paragraphs", BlockKind::paragraphs},
                        {"one table", BlockKind::table},
                        {"one list", BlockKind::list},
                        {"one fenced block", BlockKind::fence},
                        {"paragraphs with \"]:\" in code", BlockKind::slices}};
    constexpr int blockPieces = 400;
    for (Stream& stream : streams) {
        const std::string blockText = blocks(stream.kind, 32 * 1024);
        OutputView view;
        const double start = threadCpuSeconds();
        for (int piece = 1; piece <= blockPieces; ++piece) {
            view.markdown->showMarkdown(std::string_view(blockText).substr(0, blockText.size() * piece / blockPieces));
            QApplication::processEvents();
            QApplication::processEvents();
        }
        stream.seconds = threadCpuSeconds() - start;
    }

    std::printf("Markdown: 32 KB in %d pieces, 10 ms apart, through the 80 ms coalescer: %.3f s main-thread CPU "
                "for %d renders (goal 0.5 s)\n",
                pieces, coalesced, renders);
    std::printf("Markdown: every piece shown, laid out and painted: %.3f s main-thread CPU\n", streamed);
    std::printf("Markdown: the pieces into a document alone: %.3f s, with its layout: %.3f s\n", built, laidOut);
    std::printf("Markdown: a finished 32 KB result: %.1f ms main-thread CPU (goal 30 ms)\n", finished * 1000);
    for (const Stream& stream : streams) {
        std::printf("Markdown: %s, 32 KB in %d pieces, every piece shown: %.3f s main-thread CPU, %.1f ms a "
                    "piece, %.1f× the paragraphs (goal at most 3×)\n",
                    stream.name, blockPieces, stream.seconds, stream.seconds * 1000 / blockPieces,
                    stream.seconds / streams[0].seconds);
    }
    return 0;
}
