#include "Views/Result/OrvaneOutputView.h"

#include "../ViewContextFixture.h"
#include "../ViewsTestRecords.h"
#include "Views/Components/FollowingOutputScrollView.h"
#include "Views/Components/OutputCopyButton.h"
#include "Views/Markdown/OrvaneMarkdownView.h"
#include "TarrowSurface/TarrowHostedContext.h"
#include "PaintCounter.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleInterface>
#include <QAccessibleTextInterface>
#include <QScrollBar>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>
#include "../ViewInput.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QString spokenOutputName(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// A result of many short paragraphs, longer than the view's largest height.
std::string paragraphs(int count)
{
    std::string text;
    for (int paragraph = 0; paragraph < count; ++paragraph) {
        text += "A paragraph of the result that goes on for a while.\n\n";
    }
    return text;
}

// A table of two columns and `count` body rows.
std::string tableRows(int count)
{
    std::string text = "| Row | Value |\n|---|---|\n";
    for (int row = 1; row <= count; ++row) {
        text += "| " + std::to_string(row) + " | a value that fills the cell |\n";
    }
    return text;
}

} // namespace

TEST(OrvaneOutputView, StreamsWithoutControlsThenOffersTheFinishedText)
{
    ViewContextFixture fixture;
    std::vector<OrvanePluginExecution> executions;
    fixture.context.pluginBarFactory = [&executions](const OrvanePluginExecution& execution) {
        executions.push_back(execution);
        return std::unique_ptr<QWidget>();
    };
    const OrvaneHistoryItem item = itemOf("copied");
    OrvaneOutputView view(fixture.context, {item, OrvaneAction::summarize, "Partial *text*", std::nullopt, 15}, true);
    view.resize(360, 200);
    view.show();
    runPendingEvents();
    EXPECT_EQ(spokenOutputName(&view), "Summary in progress");
    EXPECT_EQ(view.copyButton(), nullptr);
    EXPECT_FALSE(view.markdownView()->isFinished());
    EXPECT_TRUE(view.scrollView()->model().isFollowingLatest());

    const OrvaneOutput output = outputOf(OrvaneAction::summarize, "Partial *text*, finished.");
    OrvaneMarkdownView* markdown = view.markdownView();
    view.setInputs({item, OrvaneAction::summarize, output.text, output, 15});
    runPendingEvents();
    EXPECT_EQ(view.markdownView(), markdown); // updated in place
    EXPECT_EQ(spokenOutputName(&view), "Summary");
    EXPECT_TRUE(view.markdownView()->isFinished());
    ASSERT_NE(view.copyButton(), nullptr);
    EXPECT_EQ(view.copyButton()->helpText(), "Copy summary");
    ASSERT_EQ(executions.size(), 1u);
    EXPECT_EQ(executions.front().item, item);
    EXPECT_EQ(executions.front().output, output);

    click(view.copyButton());
    EXPECT_EQ(fixture.pasteboard.contents, "Partial *text*, finished.");
}

// What takes the focus in the view, as a screen reader meets it: the text alone while it
// streams, named as the view is; the text and the copy button once finished. The page keys on
// the text scroll it.
TEST(OrvaneOutputView, TheTextIsTheOneFocusStopAndIsNamedAsTheView)
{
    ViewContextFixture fixture;
    const OrvaneHistoryItem item = itemOf("copied");
    OrvaneOutputView view(fixture.context, {item, OrvaneAction::translate, "Partial *text*", std::nullopt, 15}, true);
    view.resize(360, 200);
    view.show();
    runPendingEvents();
    const auto focusStops = [&view] {
        QStringList stops;
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* element) {
            if (element->state().focusable) {
                const QAccessibleTextInterface* text = element->textInterface();
                stops << element->text(QAccessible::Name) + " | "
                             + (text != nullptr ? text->text(0, text->characterCount()) : QString());
            }
            for (int index = 0; index < element->childCount(); ++index) {
                walk(element->child(index));
            }
        };
        walk(QAccessible::queryAccessibleInterface(&view));
        return stops;
    };
    EXPECT_EQ(focusStops().join('\n').toStdString(), "Translation in progress | Partial text");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(view.markdownView())->state().readOnly);

    const OrvaneOutput output = outputOf(OrvaneAction::translate, paragraphs(12));
    view.setInputs({item, OrvaneAction::translate, output.text, output, 15});
    runPendingEvents();
    const QStringList finished = focusStops();
    ASSERT_EQ(finished.size(), 2);
    EXPECT_TRUE(finished.at(0).startsWith("Translation | A paragraph of the result")) << finished.at(0).toStdString();
    EXPECT_EQ(finished.at(1).toStdString(), "Copy translation | ");

    QScrollBar* bar = view.scrollView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    pressKey(view.markdownView(), Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0) << "the page keys scroll the text";
}

// A screen reader that reaches the text reads it from its start, where the caret stays while
// the text streams and once it is finished, until the person moves it.
TEST(OrvaneOutputView, AScreenReaderReadsTheTextFromItsStart)
{
    ViewContextFixture fixture;
    const OrvaneHistoryItem item = itemOf("copied");
    OrvaneOutputView view(fixture.context, {item, OrvaneAction::summarize, "", std::nullopt, 15}, true);
    view.resize(360, 200);
    view.show();
    runPendingEvents();
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(view.markdownView())->textInterface();
    ASSERT_NE(text, nullptr);

    std::string streamed;
    for (int piece = 0; piece < 6; ++piece) {
        streamed += piece == 3 ? "\n\n" : "The valley is the river's work. ";
        view.setInputs({item, OrvaneAction::summarize, streamed, std::nullopt, 15});
        runPendingEvents();
        EXPECT_EQ(text->cursorPosition(), 0) << "piece " << piece;
    }

    const OrvaneOutput output = outputOf(OrvaneAction::summarize, streamed + "In short, the valley.");
    view.setInputs({item, OrvaneAction::summarize, output.text, output, 15});
    runPendingEvents();
    EXPECT_EQ(text->cursorPosition(), 0);
    EXPECT_EQ(text->selectionCount(), 0);

    view.markdownView()->setFocus();
    pressKey(view.markdownView(), Qt::Key_Right);
    pressKey(view.markdownView(), Qt::Key_Right);
    const int placed = text->cursorPosition();
    EXPECT_EQ(placed, 2);
    view.setInputs({item, OrvaneAction::summarize, output.text, output, 15});
    runPendingEvents();
    EXPECT_EQ(text->cursorPosition(), placed) << "the person's caret stays where it was put";
}

// The column sits at the top trailing corner, over the text's trailing margin, with room
// between it and the scroll bar of a text longer than the view.
TEST(OrvaneOutputView, TheActionsColumnStaysClearOfTheScrollBar)
{
    ViewContextFixture fixture;
    std::string text;
    for (int paragraph = 0; paragraph < 20; ++paragraph) {
        text += "A paragraph of a long result.\n\n";
    }
    const OrvaneOutput output = outputOf(OrvaneAction::summarize, text);
    OrvaneOutputView view(fixture.context, {itemOf("copied"), OrvaneAction::summarize, output.text, output, 15}, false);
    view.resize(360, 200);
    view.show();
    runPendingEvents();
    const QScrollBar* bar = view.scrollView()->overlayScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QRect barArea(bar->mapTo(&view, QPoint(0, 0)), bar->size());
    const QRect column = view.actionsColumn()->geometry();
    EXPECT_EQ(column.top(), 0);
    EXPECT_LE(column.right() + 2, barArea.left() - 1) << "at least 2 points between the copy button and the bar";
    EXPECT_GE(column.left(), view.width() - OrvaneOutputView::trailingTextMargin) << "over the text's margin";
}

// A bar that shows its buttons later (a plug-in set up while the result shows) grows the
// column under the copy button.
TEST(OrvaneOutputView, TheActionsColumnGrowsWhenThePluginBarShows)
{
    ViewContextFixture fixture;
    QPointer<QWidget> bar;
    fixture.context.pluginBarFactory = [&bar](const OrvanePluginExecution&) {
        auto made = std::make_unique<QWidget>();
        made->setFixedSize(28, 28);
        made->hide();
        bar = made.get();
        return made;
    };
    const OrvaneOutput output = outputOf(OrvaneAction::summarize, "Done.");
    OrvaneOutputView view(fixture.context, {itemOf("copied"), OrvaneAction::summarize, output.text, output, 15}, false);
    view.resize(360, 200);
    view.show();
    runPendingEvents();
    ASSERT_TRUE(bar);
    EXPECT_EQ(view.actionsColumn()->height(), 28) << "a hidden bar adds no spacing";

    bar->show();
    runPendingEvents();
    EXPECT_EQ(view.actionsColumn()->height(), 28 + 4 + 28);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry().top(), 32);
}

// In a column that takes the height its content asks for, as the panel does, the view is as
// tall as its text between 170 and 244 points, also as the text grows.
TEST(OrvaneOutputView, IsAsTallAsItsTextBetweenItsSmallestAndLargestHeight)
{
    ViewContextFixture fixture;
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    OrvaneOutputView* view = new OrvaneOutputView(
        fixture.context, {itemOf("source"), OrvaneAction::translate, "Short.", std::nullopt, 15}, true);
    layout->addWidget(view);
    const auto fit = [&] {
        for (int pass = 0; pass < 3; ++pass) {
            runPendingEvents();
            column.resize(360, column.heightForWidth(360));
        }
        runPendingEvents();
    };
    column.show();
    fit();
    EXPECT_EQ(view->height(), 170);
    EXPECT_EQ(spokenOutputName(view), "Translation in progress");

    std::string text;
    int lastHeight = view->height();
    bool grew = false;
    for (int paragraph = 0; paragraph < 30; ++paragraph) {
        text += "A paragraph of the result that goes on for a while.\n\n";
        view->setInputs({itemOf("source"), OrvaneAction::translate, text, std::nullopt, 15});
        fit();
        EXPECT_GE(view->height(), lastHeight) << paragraph;
        grew = grew || (view->height() > 170 && view->height() < 244);
        lastHeight = view->height();
    }
    EXPECT_TRUE(grew) << "between the bounds the view follows its text";
    EXPECT_EQ(view->height(), 244);
    EXPECT_GT(view->scrollView()->verticalScrollBar()->maximum(), 0) << "longer text scrolls inside";
}

TEST(OrvaneOutputView, ALongTextTellsTheViewsHeightWithoutBeingLaidOutAtEachWidthAsked)
{
    // Layouts ask a view not yet placed at widths it never takes; each would lay a long text out.
    ViewContextFixture fixture;
    const std::string tall = paragraphs(60);
    OrvaneOutputView view(fixture.context, {itemOf("source"), OrvaneAction::summarize, tall, std::nullopt, 15}, true);
    QTextDocument* document = view.markdownView()->document();
    const qreal laidOutAt = document->textWidth();
    for (const int width : {200, 520, 640}) {
        EXPECT_EQ(view.heightForWidth(width), OrvaneOutputView::largestHeight) << "at " << width;
        EXPECT_EQ(view.sizeHint().height(), OrvaneOutputView::largestHeight);
    }
    EXPECT_EQ(document->textWidth(), laidOutAt);
}

TEST(OrvaneOutputView, ANewViewPaintedFromAPanelLaysItsTextOutOnlyAtTheWidthItTakes)
{
    // A finished result opening the panel: a new view, never shown, is placed and painted into
    // the panel's snapshot. Each layout of a long text costs as much as the first.
    ViewContextFixture fixture;
    const std::string tall = paragraphs(60);
    QWidget slot;
    auto* layout = new QVBoxLayout(&slot);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new OrvaneOutputView(
        fixture.context, {itemOf("source"), OrvaneAction::summarize, tall, outputOf(OrvaneAction::summarize, tall), 15},
        true);
    layout->addWidget(view);
    QTextDocument* document = view->markdownView()->document();
    std::vector<qreal> laidOutAt;
    QObject::connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, document,
                     [&] { laidOutAt.push_back(document->textWidth()); });
    slot.resize(360, slot.heightForWidth(360));
    QImage snapshot(slot.size(), QImage::Format_ARGB32_Premultiplied);
    snapshot.fill(Qt::transparent);
    slot.render(&snapshot, QPoint(), QRegion(), QWidget::DrawChildren);

    OrvaneMarkdownView* text = view->markdownView();
    EXPECT_EQ(laidOutAt, std::vector<qreal>{qreal(text->viewport()->width())});
    EXPECT_EQ(text->sizeHint().height(), text->heightForWidth(text->width()))
        << "the hint is the height at the width the text is laid out at";
}

// A view made before it is placed starts out at a window's default width; a streaming table,
// already as tall as the view can be, keeps that height once placed. The panel measures its
// content at every layout request: asked at another width than the one the text is shown at,
// each request would lay the whole table out there and back.
TEST(OrvaneOutputView, AStreamedTableIsMeasuredAtTheWidthItIsShownAt)
{
    ViewContextFixture fixture;
    QWidget slot;
    auto* layout = new QVBoxLayout(&slot);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new OrvaneOutputView(
        fixture.context, {itemOf("source"), OrvaneAction::summarize, tableRows(20), std::nullopt, 15}, true);
    layout->addWidget(view);
    slot.resize(360, 300);
    slot.show();
    runPendingEvents();
    OrvaneMarkdownView* text = view->markdownView();
    ASSERT_EQ(view->height(), OrvaneOutputView::largestHeight);

    QTextDocument* document = text->document();
    std::vector<qreal> laidOutAt;
    QObject::connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, document,
                     [&] { laidOutAt.push_back(document->textWidth()); });
    for (int count = 21; count <= 30; ++count) {
        view->setInputs({itemOf("source"), OrvaneAction::summarize, tableRows(count), std::nullopt, 15});
        runPendingEvents();
        slot.layout()->invalidate();
        (void)slot.sizeHint();
        // A layout whose hints are not yet current asks at a narrower width.
        EXPECT_EQ(view->heightForWidth(200), OrvaneOutputView::largestHeight);
    }
    ASSERT_FALSE(laidOutAt.empty());
    EXPECT_EQ(laidOutAt, std::vector<qreal>(laidOutAt.size(), qreal(text->viewport()->width())));
}

TEST(OrvaneOutputView, AStreamedPieceAndTheScrollToItReachTheScreenInOnePaint)
{
    ViewContextFixture fixture;
    std::string text = paragraphs(20);
    OrvaneOutputView view(fixture.context, {itemOf("source"), OrvaneAction::summarize, text, std::nullopt, 15}, true);
    view.resize(360, 200);
    view.show();
    runPendingEvents();
    QScrollBar* bar = view.scrollView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), bar->maximum());

    PaintCounter counter;
    view.scrollView()->viewport()->installEventFilter(&counter);
    const int oldMaximum = bar->maximum();
    view.setInputs({itemOf("source"), OrvaneAction::summarize, text + "One more paragraph.", std::nullopt, 15});
    runPendingEvents();
    EXPECT_GT(bar->maximum(), oldMaximum);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the view follows the newest text";
    EXPECT_EQ(counter.paints, 1) << "the new text was painted, then painted again scrolled";
}

// Over a panel that paints one opaque colour behind its content, the text paints that colour
// itself: a streamed piece and its scroll repaint nothing of the panel under the text.
TEST(OrvaneOutputView, OverAPanelOfOneOpaqueColourAStreamedPieceRepaintsNothingUnderTheText)
{
    for (const std::optional<QColor> background : {std::optional<QColor>(QColor(Qt::black)), std::optional<QColor>()}) {
        ViewContextFixture fixture;
        QWidget panel;
        TarrowHostedContext context([] {}, [] { return nullptr; });
        context.attachTo(&panel);
        context.expandedBackground = QColor(Qt::white);
        std::string text = paragraphs(20);
        auto* view = new OrvaneOutputView(
            fixture.context, {itemOf("source"), OrvaneAction::summarize, text, std::nullopt, 15}, true, &panel);
        view->resize(360, 200);
        panel.resize(360, 200);
        panel.show();
        runPendingEvents();
        context.expandedBackground = background;
        runPendingEvents();
        QWidget* content = view->scrollView()->widget();
        EXPECT_EQ(content->autoFillBackground(), background.has_value());
        if (background) {
            EXPECT_EQ(content->palette().color(content->backgroundRole()), *background);
        }

        PaintCounter counter;
        panel.installEventFilter(&counter);
        view->setInputs({itemOf("source"), OrvaneAction::summarize, text + "One more paragraph.", std::nullopt, 15});
        runPendingEvents();
        EXPECT_EQ(counter.paints, background ? 0 : 1) << (background ? "opaque" : "transparent") << " text";
    }
}

// A long table streams in runs and is written as one table when the result finishes. When the
// last rows arrive with the finished result, the one table is laid out once, not laid out whole
// and then again for the rows added to it.
TEST(OrvaneOutputView, AFinishedTableArrivingWithItsLastRowsIsLaidOutWholeOnce)
{
    ViewContextFixture fixture;
    OrvaneOutputView view(fixture.context, {itemOf("source"), OrvaneAction::summarize, tableRows(30), std::nullopt, 15},
                          true);
    view.resize(360, 200);
    view.show();
    runPendingEvents();
    QTextDocument* document = view.markdownView()->document();
    ASSERT_GT(document->rootFrame()->childFrames().size(), 1) << "the streaming table goes in runs";

    // Qt lays a table out whole whenever a change touches it.
    int wholeTableLayouts = 0;
    QObject::connect(document, &QTextDocument::contentsChange, &view, [&](int from, int, int added) {
        for (QTextFrame* frame : document->rootFrame()->childFrames()) {
            auto* table = qobject_cast<QTextTable*>(frame);
            if (table != nullptr && table->rows() > 30 && table->firstPosition() <= from + added
                && table->lastPosition() >= from) {
                ++wholeTableLayouts;
            }
        }
    });
    const OrvaneOutput output = outputOf(OrvaneAction::summarize, tableRows(40));
    view.setInputs({itemOf("source"), OrvaneAction::summarize, output.text, output, 15});
    runPendingEvents();
    EXPECT_EQ(document->rootFrame()->childFrames().size(), 1) << "written as one table";
    EXPECT_EQ(document->toHtml().toStdString(), [&] {
        OrvaneMarkdownView fresh(fixture.context.linkOpener);
        fresh.setStyle(view.markdownView()->builder().style());
        fresh.setFinished(true);
        fresh.showMarkdown(output.text);
        return fresh.document()->toHtml().toStdString();
    }());
    EXPECT_EQ(wholeTableLayouts, 1);
}

TEST(OrvaneOutputView, WhileHiddenItLaysOutTheNewestTextOnlyWhenMeasuredOrShown)
{
    ViewContextFixture fixture;
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* slot = new QWidget;
    layout->addWidget(slot);
    auto* slotLayout = new QVBoxLayout(slot);
    auto* view = new OrvaneOutputView(fixture.context,
                                      {itemOf("source"), OrvaneAction::summarize, "First.", std::nullopt, 15}, true);
    slotLayout->addWidget(view);
    panel.resize(360, 300);
    panel.show();
    runPendingEvents();
    const auto shownText = [&] { return view->markdownView()->document()->toPlainText().toStdString(); };
    ASSERT_EQ(shownText(), "First.");

    slot->hide();
    std::string text = "First.";
    for (int piece = 0; piece < 5; ++piece) {
        text += " More.";
        view->setInputs({itemOf("source"), OrvaneAction::summarize, text, std::nullopt, 15});
        runPendingEvents();
    }
    EXPECT_EQ(shownText(), "First.") << "a hidden view does not lay out every piece";

    const std::string tall = paragraphs(20);
    view->setInputs({itemOf("source"), OrvaneAction::summarize, tall, std::nullopt, 15});
    EXPECT_EQ(view->heightForWidth(360), OrvaneOutputView::largestHeight) << "measured, it lays out the newest text";

    view->setInputs({itemOf("source"), OrvaneAction::summarize, text, std::nullopt, 15});
    slot->show();
    EXPECT_EQ(shownText(), text) << "shown, it shows the newest text before it paints";
}
