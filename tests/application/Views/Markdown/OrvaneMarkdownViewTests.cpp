/*
 * Drives the Markdown view as a growing text does: showMarkdown is called with longer and longer
 * text, and setFinished(true) then switches to the final form. Results are read back from the
 * view's QTextDocument, its block layouts, frames and link formats, and from a browser double that
 * records links instead of opening them. The finished switch matters throughout: before it, text
 * cannot be selected, a long table is split and shaped glyphs are kept. Every test builds its own
 * fixture, so nothing carries over between tests.
 */
#include "Views/Markdown/OrvaneMarkdownView.h"

#include "Ports/BrowserOpening.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace {

// Keeps the URLs in the order they were asked for and reports success each time, so a test can
// tell both that a link was opened and in which exact spelling.
class RecordingBrowser final : public BrowserOpening {
public:
    std::vector<std::string> opened;
    bool open(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
};

// A view that counts what its document asks it to load.
class CountingMarkdownView final {
public:
    // Must stay declared before the view: members are built in this order and destroyed in
    // reverse, so the view is handed a browser that already exists and that is still there when
    // the view goes.
    RecordingBrowser browser;
    OrvaneMarkdownView view{browser};
};

} // namespace

TEST(OrvaneMarkdownView, OpensOnlyWebAndMailLinksOnlyThroughTheBrowser)
{
    struct Case {
        const char* href;
        const char* opened; // nullptr: nothing opens
    };
    // Expected URLs are in encoded form: the space becomes %20 and "ä" its two UTF-8 bytes,
    // %C3%A4. In the upper-case mail row, %61 is an "a", so "att%61ch" also spells "attach"; with
    // both parameters dropped, the question mark goes as well.
    const Case cases[] = {
        {"https://example.com/a b?q=ä", "https://example.com/a%20b?q=%C3%A4"},
        {"http://example.com/", "http://example.com/"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        // A mail link never attaches a file, however it spells the parameter.
        {"mailto:a@example.com?subject=Hi&attach=/home/me/.ssh/id_rsa&body=x",
         "mailto:a@example.com?subject=Hi&body=x"},
        {"MAILTO:a@example.com?Attachment=file:///etc/passwd&att%61ch=%2Fetc%2Fshadow", "mailto:a@example.com"},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://example.com/", nullptr},
        {"relative/page.html", nullptr},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.href);
        CountingMarkdownView fixture;
        // The angle brackets let Markdown take a link target that contains a space, as the first
        // row does.
        fixture.view.showMarkdown(std::string("[link](<") + item.href + ">)");
        const QTextCursor found = fixture.view.document()->find("link");
        QTextCursor cursor(found);
        // charFormat() describes the character before the cursor, so one past the selection's
        // start reads the "l" of "link", which carries the address.
        cursor.setPosition(found.selectionStart() + 1);
        const QString href = cursor.charFormat().anchorHref();
        ASSERT_FALSE(href.isEmpty());
        // Emitting the signal takes the place of a mouse click, so no layout or pointer position
        // is involved.
        emit fixture.view.anchorClicked(QUrl(href));
        if (item.opened == nullptr) {
            EXPECT_TRUE(fixture.browser.opened.empty());
        } else {
            ASSERT_EQ(fixture.browser.opened.size(), 1u);
            EXPECT_EQ(fixture.browser.opened[0], item.opened);
        }
        EXPECT_TRUE(fixture.view.source().isEmpty()); // the view itself never navigates
    }
}

TEST(OrvaneMarkdownView, LoadsNothingAndKeepsNoUndoHistory)
{
    CountingMarkdownView fixture;
    OrvaneMarkdownView& view = fixture.view;
    view.showMarkdown("![diagram](https://example.com/d.png) ![local](file:///etc/passwd)\n\n<img src=\"x.png\">");
    view.resize(300, 100);
    // A document asks for its images when it is laid out and painted, so the grab gives such a
    // request its chance before the checks below.
    view.grab();
    // Images are reduced to their alternative text and the HTML stays literal text, which leaves
    // no image in the document to ask for.
    EXPECT_EQ(view.document()->toPlainText(), "diagram local\n<img src=\"x.png\">");
    EXPECT_FALSE(view.loadResource(QTextDocument::ImageResource, QUrl("https://example.com/d.png")).isValid());
    EXPECT_FALSE(view.document()->isUndoAvailable());
    EXPECT_FALSE(view.isUndoRedoEnabled());
}

TEST(OrvaneMarkdownView, TextCanBeSelectedOnlyOnceFinished)
{
    CountingMarkdownView fixture;
    OrvaneMarkdownView& view = fixture.view;
    EXPECT_FALSE(view.textInteractionFlags() & Qt::TextSelectableByMouse);
    // Links already work while the text is arriving; only selection waits for setFinished.
    EXPECT_TRUE(view.textInteractionFlags() & Qt::LinksAccessibleByMouse);
    view.setFinished(true);
    EXPECT_TRUE(view.textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(OrvaneMarkdownView, StreamsALongTableInRunsAndShowsItWholeOnceFinished)
{
    CountingMarkdownView fixture;
    OrvaneMarkdownView& view = fixture.view;
    std::string table = "| Row | Value |\n|---|---|\n";
    for (int row = 1; row <= 20; ++row) {
        table += "| " + std::to_string(row) + " | value |\n";
    }
    // A QTextTable is a frame, and a top-level one is a child of the root frame, so this counts
    // the pieces the long table is split into.
    const auto tables = [&] { return static_cast<int>(view.document()->rootFrame()->childFrames().size()); };
    view.showMarkdown(table);
    EXPECT_GT(tables(), 1);
    // No further showMarkdown call follows: the switch itself has to write the table again as one
    // frame, with its head and 20 body rows making 21.
    view.setFinished(true);
    EXPECT_EQ(tables(), 1);
    EXPECT_EQ(qobject_cast<QTextTable*>(view.document()->rootFrame()->childFrames().front())->rows(), 21);
}

TEST(OrvaneMarkdownView, BlocksKeepTheirShapedGlyphsWhileStreamingAndGiveThemBackOnceFinished)
{
    // Each paint of a growing text would otherwise shape its visible lines again; a finished
    // text is painted seldom and would hold some 30 bytes a character.
    CountingMarkdownView fixture;
    OrvaneMarkdownView& view = fixture.view;
    view.document()->setTextWidth(300);
    const std::string text = "# Title\n\nA paragraph with **bold** words.\n\n- one\n- two\n\n"
                             "| Option | Value |\n|---|---|\n| speed | 1 |\n| size | 2 |\n\n"
                             "```\nint main()\n{\n}\n```\n\nThe end of it, long enough to wrap onto a second "
                             "line at this width.";
    // cacheEnabled() adds 0 or 1 for each block, so the sum equals blockCount() only when every
    // block keeps its glyphs.
    const auto cached = [&] {
        int count = 0;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            count += block.layout()->cacheEnabled();
        }
        return count;
    };
    const auto lines = [&] {
        std::vector<std::pair<QPointF, int>> placed;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            placed.emplace_back(block.layout()->position(), block.layout()->lineCount());
        }
        return placed;
    };
    // Steps of 23 from 10 cut the text in awkward places: 33 falls inside the closing bold mark,
    // 79 in the table's delimiter line and 125 in the code before its closing fence. The whole
    // text is left for the call after the loop.
    for (std::size_t length = 10; length < text.size(); length += 23) {
        view.showMarkdown(text.substr(0, length));
        EXPECT_EQ(cached(), view.document()->blockCount()) << length;
    }
    view.showMarkdown(text);
    view.setFinished(true);
    EXPECT_EQ(cached(), 0) << "written again whole";
    // Sized to the full height so that the grabbed image covers the whole document, not just the
    // part a small viewport would show.
    view.resize(300, view.heightForWidth(300));
    const QImage shown = view.grab().toImage();
    // Positions, line counts and pixels are taken on both sides of the release, because giving up
    // the glyphs must not be visible to the reader.
    const auto before = lines();
    view.releaseShapedGlyphs();
    EXPECT_EQ(cached(), 0);
    EXPECT_EQ(lines(), before) << "laid out again as it was";
    EXPECT_EQ(view.grab().toImage(), shown);
}

namespace {

// Writes one line per number, both ends included: 9 and 11 give "9. Point number 9" to "11. Point
// number 11". The indent nests the lines below an outer item, and the words decide the direction
// in which they read.
std::string numberedItems(int first, int last, const std::string& indent = "", const std::string& words = "Point")
{
    std::string text;
    for (int number = first; number <= last; ++number) {
        text += indent + std::to_string(number) + ". " + words + " number " + std::to_string(number) + "\n";
    }
    return text;
}

// Where an item's number stands, as the reader meets it from the line's start (the left, or
// the right edge for right to left): its start, its end, and where the item's text begins.
struct ItemNumber {
    QString number;
    double start = 0;
    double end = 0;
    double textStart = 0;
};

// Finds numbers in both forms the view uses. A decimal list's number is not part of the block's
// text, so its place is worked out from where the text starts; a number written as text is
// measured in the line itself. Blocks with neither are skipped. The document must have been given
// a text width first.
std::vector<ItemNumber> itemNumbers(const QTextDocument& document)
{
    std::vector<ItemNumber> numbers;
    // Mirrors x values for right to left blocks: on a page 400 wide, an x of 390 is 10 from the
    // starting edge.
    const double width = document.textWidth();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // The first line is read below, so a block without any laid out line has to be passed
        // over.
        if (layout == nullptr || layout->lineCount() == 0) {
            continue;
        }
        const QTextLine line = layout->lineAt(0);
        const bool rightToLeft = block.textDirection() == Qt::RightToLeft;
        // Distance from the line's starting edge of the page.
        const auto fromStart = [&](double x) { return rightToLeft ? width - x : x; };
        const QFontMetricsF metrics(block.charFormat().font());
        const double space = metrics.horizontalAdvance(QChar(' '));
        if (const QTextList* list = block.textList(); list && list->format().style() == QTextListFormat::ListDecimal) {
            // Qt draws a list's number a space before the item's text.
            const QString number = list->itemText(block);
            const QRectF text = line.naturalTextRect().translated(layout->position());
            const double textStart = fromStart(rightToLeft ? text.right() : text.left());
            // Works back from the text: if it starts at 30, with a space 4 wide and a number 12
            // wide, the number runs from 14 to 26.
            numbers.push_back({number, textStart - space - metrics.horizontalAdvance(number), textStart - space,
                               textStart});
        } else if (const QRegularExpressionMatch written =
                       QRegularExpression("^\\d+[.)] ").match(block.text());
                   written.hasMatch()) {
            const auto at = [&](int position) { return fromStart(layout->position().x() + line.cursorToX(position)); };
            // The match includes the space after the mark. For "10. " the length is 4, so the
            // number ends at position 3, before the space, and the item's text begins at 4.
            const int length = static_cast<int>(written.capturedLength());
            numbers.push_back({written.captured().trimmed(), at(0), at(length - 1), at(length)});
        }
    }
    return numbers;
}

} // namespace

// A number hangs before its item's text and shows whole, whatever its width and however the
// view writes it: as a list's own number, or as text (a list that does not start at 1, and the
// items after the 16th of a list still arriving).
TEST(OrvaneMarkdownView, ListNumbersOfAnyWidthShowWholeAndAlignedBeforeTheirText)
{
    // The ranges cross a change in digits, such as 9 to 10 or 999 to 1000, where numbers of
    // different widths share a level. The levels column is the number of distinct text starts: the
    // nested case has two outer and ten inner items, so 12 items on 2 levels.
    const struct {
        const char* name;
        std::string markdown;
        bool finished;
        std::size_t items;
        std::size_t levels;
    } cases[] = {
        {"ten and more", numberedItems(1, 12), true, 12, 1},
        {"from 9", numberedItems(9, 11), true, 3, 1},
        {"from 998", numberedItems(998, 1001), true, 4, 1},
        {"arriving, past the 16th", numberedItems(1, 20), false, 20, 1},
        {"nested", "1. Outer\n" + numberedItems(1, 10, "   ") + "2. Outer again\n", true, 12, 2},
        {"right to left", numberedItems(1, 11, "", "نقطة"), true, 11, 1},
        {"right to left, arriving", numberedItems(1, 18, "", "نقطة"), false, 18, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        CountingMarkdownView fixture;
        OrvaneMarkdownView& view = fixture.view;
        view.document()->setTextWidth(400);
        // Set before the text is shown, so the finished cases are written whole at once and the
        // others stay in their arriving form.
        view.setFinished(row.finished);
        view.showMarkdown(row.markdown);
        const std::vector<ItemNumber> numbers = itemNumbers(*view.document());
        ASSERT_EQ(numbers.size(), row.items);
        std::map<double, double> endsByTextStart; // the items of a level: one text start, one end
        for (const ItemNumber& item : numbers) {
            SCOPED_TRACE(item.number.toStdString());
            // A negative start lies beyond the page's starting edge, where the number would be
            // clipped; half a pixel is allowed for rounding.
            EXPECT_GE(item.start, -0.5) << "cut off";
            // emplace leaves an existing entry alone and returns it, so each later item of a level
            // is compared with the end of the first. A text start that differs at all adds an
            // entry, which the size check after the loop catches.
            const auto [known, added] = endsByTextStart.emplace(item.textStart, item.end);
            EXPECT_NEAR(known->second, item.end, 0.5) << "numbers end apart";
        }
        EXPECT_EQ(endsByTextStart.size(), row.levels) << "texts start apart";
    }
}

TEST(OrvaneMarkdownView, OneDigitListsIndentAsBefore)
{
    CountingMarkdownView fixture;
    fixture.view.setFinished(true);
    fixture.view.showMarkdown(numberedItems(1, 9));
    EXPECT_EQ(fixture.view.document()->indentWidth(), 18);
    // The bullet and the quote use the indent too, and must not widen it while the highest number
    // still has one digit.
    fixture.view.showMarkdown(numberedItems(1, 9) + "\n- a bullet\n\n> a quote\n");
    EXPECT_EQ(fixture.view.document()->indentWidth(), 18);
}

TEST(OrvaneMarkdownView, IsAsTallAsItsDocument)
{
    CountingMarkdownView fixture;
    OrvaneMarkdownView& view = fixture.view;
    view.showMarkdown("one line");
    const int oneLine = view.heightForWidth(300);
    std::string longer;
    for (int index = 0; index < 20; ++index) {
        longer += "Paragraph " + std::to_string(index) + " with a few words in it.\n\n";
    }
    view.showMarkdown(longer);
    const int tall = view.heightForWidth(300);
    EXPECT_GT(oneLine, 0);
    EXPECT_GT(tall, oneLine * 15);
    EXPECT_GT(view.heightForWidth(100), tall); // narrower wraps into more lines
    // Width 100 was asked for in between, so 300 is asked again before its answer is compared with
    // the document's own size, rounded up to whole pixels.
    const int again = view.heightForWidth(300);
    EXPECT_EQ(again, static_cast<int>(std::ceil(view.document()->size().height())));
}

TEST(OrvaneMarkdownView, SaysItIsSurelyAsTallAsAHeightOnlyWhereItIsAtEveryWidth)
{
    // Appends the running index to each line before the separator, so the table's rows come out as
    // "| cell | 0 |", "| cell | 1 |" and so on below the head.
    const auto repeated = [](const std::string& head, const std::string& line, int count,
                             const std::string& separator = "\n\n") {
        std::string text = head;
        for (int index = 0; index < count; ++index) {
            text += line + std::to_string(index) + separator;
        }
        return text;
    };
    struct Case {
        const char* name;
        std::string markdown;
        std::optional<bool> surelyTall; // unset: only never claimed wrongly
    };
    const std::vector<Case> cases{
        {"paragraphs", repeated("", "A paragraph with a few words in it, number ", 40), true},
        {"a bulleted list", repeated("", "- item ", 40), true},
        {"one line", "Just one line.", false},
        {"one long paragraph", std::string(6000, 'w'), false},
        {"a table", repeated("| a | b |\n|---|---|\n", "| cell | ", 60, " |\n"), false},
        {"headings", repeated("", "### Heading ", 40), std::nullopt},
        {"code blocks", repeated("", "```\ncode ", 40) + "```\n", std::nullopt},
        {"quotes", repeated("", "> quoted ", 40), std::nullopt},
    };
    constexpr int height = 244;
    for (const auto& [name, markdown, surelyTall] : cases) {
        SCOPED_TRACE(name);
        CountingMarkdownView fixture;
        OrvaneMarkdownView& view = fixture.view;
        view.setTextMargins(QMargins(2, 0, 38, 8));
        view.showMarkdown(markdown);
        // Asked before the loop below calls heightForWidth, so the answer cannot lean on a height
        // measured there.
        const bool claimed = view.surelyAsTallAs(height);
        if (surelyTall) {
            EXPECT_EQ(claimed, *surelyTall);
        }
        if (claimed) {
            // A claim has to hold at every width. The widest is the hardest test, since text wraps
            // least there and the view is at its shortest.
            for (const int width : {60, 360, 4000}) {
                EXPECT_GE(view.heightForWidth(width), height) << "at " << width;
            }
        }
    }
}

TEST(OrvaneMarkdownView, TurnsRightToLeftWhenTheFirstLetterOfAStreamArrives)
{
    CountingMarkdownView fixture;
    OrvaneMarkdownView& view = fixture.view;
    // Collects the distinct directions of all blocks, so a set of one element proves that they
    // agree.
    const auto directions = [&] {
        std::set<Qt::LayoutDirection> found;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            found.insert(block.textDirection());
        }
        return found;
    };
    // A digit and a full stop have no strong direction, so the heading starts out left to right
    // until a letter arrives.
    view.showMarkdown("## 1.");
    EXPECT_EQ(directions(), std::set{Qt::LeftToRight});
    // The first letter is now Arabic, and it turns the whole document, the English paragraph
    // included.
    view.showMarkdown("## 1. مرحبا\n\nEnglish words, then more.\n\n");
    EXPECT_EQ(directions(), std::set{Qt::RightToLeft});
    view.showMarkdown("## 1. مرحبا\n\nEnglish words, then more.\n\n- item");
    EXPECT_EQ(directions(), std::set{Qt::RightToLeft});
    // A start above 0 shows that the last update did not read from the beginning, so the new
    // item's direction cannot come from seeing the Arabic letter again; it has to be carried over
    // from the earlier parse.
    EXPECT_GT(view.builder().lastParseStart(), 0u);
}
