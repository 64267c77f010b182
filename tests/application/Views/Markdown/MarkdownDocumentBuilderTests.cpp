#include "Views/Markdown/MarkdownDocumentBuilder.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace {

MarkdownDocumentStyle testStyle(ContentWritingDirection direction = ContentWritingDirection::leftToRight)
{
    MarkdownDocumentStyle style;
    style.font = QFont("DejaVu Sans");
    style.font.setPixelSize(15);
    style.foreground = QColor(20, 20, 20);
    style.direction = direction;
    return style;
}

struct Rendered {
    QTextDocument document;
    MarkdownDocumentBuilder builder{document};

    explicit Rendered(std::string_view markdown, MarkdownDocumentStyle style = testStyle(), bool complete = true)
    {
        builder.setStyle(style);
        builder.setTextComplete(complete);
        builder.setMarkdown(markdown);
    }
    std::string plainText() const { return document.toPlainText().toStdString(); }
};

// The first character format at `text` in the document.
QTextCharFormat formatOf(const QTextDocument& document, const QString& text)
{
    const QTextCursor found = document.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor cursor(found);
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

// A table of `rows` body rows with inline markup.
std::string longTable(int rows, const std::string& name)
{
    std::string table = "| " + name + " | Setting | Value |\n|---|:---|---:|\n";
    for (int row = 1; row <= rows; ++row) {
        const std::string number = std::to_string(row);
        table += "| " + number + " | `cache." + number + "` | **" + number + "0** |\n";
    }
    return table;
}

// Long tables that are written in runs while the text grows: one that text follows, and one
// that ends the text with a row that is not complete.
const std::string longTables = longTable(20, "First") + "\nText after.\n\n" + longTable(18, "Last") + "| 19 | `cach";

// Long lists, bulleted with a nested list and numbered, written in runs while the text grows.
std::string longLists()
{
    std::string text;
    for (int item = 1; item <= 18; ++item) {
        text += "- item " + std::to_string(item) + (item == 16 ? " *x*\n  - nested\n" : "\n");
    }
    text += "\nBetween.\n\n";
    for (int item = 1; item <= 18; ++item) {
        text += std::to_string(item) + ". step\n";
    }
    return text;
}

const char* const fixtures[] = {
    // Fences, with blank lines inside and a later paragraph.
    "# Title\n\nSome *text* and **bold** and ~~gone~~.\n\n```cpp\nint main()\n\n{ return 0; }\n```\n\nAfter "
    "the code.\n\n~~~\nunclosed fence\n\nstill code\n",
    // Nested lists, loose and tight, a task list and a list that starts at 3.
    "Intro:\n\n- one\n- two\n  - nested *a*\n  - nested b\n\n- three, loose\n\n  second paragraph\n\n1. first\n"
    "2. second\n\n```\ncode\n```\n\n3. third\n4. fourth\n\n- [ ] open task\n- [x] done task\n\nEnd.\n",
    // Tables, with alignment, inline code and a short row.
    "| Name | Value | Note |\n|:-----|------:|:----:|\n| `a` | 1 | x |\n| b | 22 |\n\nText after.\n\n| "
    "x |\n|---|\n| y |\n",
    // Quotes, nested, a rule, raw HTML, an image and links.
    "> quoted **text**\n> > deeper\n\n---\n\n<b>raw</b> & <div>html</div>\n\n![a cat](https://e.com/cat.png) "
    "and <https://e.com/page> and www.example.org\n\nSetext\n===\n\nLast line with a  \nhard break.\n",
    // Reference links with the definition late in the stream.
    "See [the docs][docs] and [again][docs].\n\nMore text here.\n\n[docs]: https://example.com/docs \"Docs\"\n\n"
    "Tail paragraph.\n",
    // CRLF line ends, math and dollars.
    "Line one\r\nline two\r\n\r\n$x^2$ and $\\alpha + \\beta$\r\n\r\nI paid $5 and then $10.\r\n\r\n$$\\sum_i "
    "x_i$$\r\n",
    // Right-to-left text.
    "## عنوان\n\nهذا نص عربي مع **كلمة** مهمة.\n\n- بند أول\n- بند ثان\n",
    // A table that settles row by row: inline markup, math, short and long rows, a row without
    // pipes, then text after it.
    "| Name | Value |\n|:-----|------:|\n| `a` | **1** |\n| b $x^2$ | 22 |\n| short |\n| c | 3 | extra |\n"
    "no pipes\n| d | [4](https://e.com) |\n\nText after.\n\n| x |\n|---|\n| y |\n| z |\n",
    // Lists that settle item by item: nested, tight turning loose, tasks, a lazy line, blocks in
    // items, another marker, and lists that a rule ends.
    "- one\n- two *x*\n  - nested\n  - nested 2\n- three\nlazy line\n\n- four, loose\n\n  para\n- [ ] task\n"
    "- [x] done\n- > quote\n- ```\n  code\n  ```\n- | t |\n  |---|\n  | c |\n* other list\n* item\n\n"
    "- a\n- b\n---\n- c\n- d\n- - -\n\nEnd.\n",
    // Bulleted items that begin on a later line or with a nested list, a loose item late in a
    // tight list, and another bullet.
    "- one\n-\n  - nested first\n  more\n- - two\n- three\n\n- four\n+ other\n+ list\n\nEnd.\n",
    // Numbered lists, from 1 and from 3, and another delimiter.
    "1. a\n2. b\n3. c\n\n3. x\n4. y\n5. z\n6) other\n7) more\n\nEnd.\n",
    // Fenced blocks that settle line by line: blank lines, a fence that is not yet closing,
    // an indented fence, and one never closed.
    "```py\nfor x in a[1:]:\n\n    y()\n``\n```\nafter\n\n  ~~~~\n  indented fence\n   more\n ~~~~~\n\n"
    "```\nunclosed\ncode\n",
    // Reference definitions that only a line's start can hold: in a quote, in a list, with a
    // label over two lines.
    "See [q][x] and [two lines][a b] and [l].\n\nMore.\n\n> [x]: https://e.com/x\n\n- [l]: https://e.com/l\n\n"
    "[a\nb]: https://e.com/ab\n",
};

} // namespace

TEST(MarkdownDocumentBuilder, AStreamSplitAtEveryOffsetEqualsAFreshRender)
{
    std::vector<std::pair<std::string, bool>> cases;
    for (const bool complete : {true, false}) {
        for (const char* fixture : fixtures) {
            cases.emplace_back(fixture, complete);
        }
        cases.emplace_back(longTables, complete);
        cases.emplace_back(longLists(), complete);
    }
    for (const auto& [text, complete] : cases) {
        SCOPED_TRACE(text);
        SCOPED_TRACE(complete ? "each prefix complete" : "each prefix still growing");
        const MarkdownDocumentStyle style = testStyle(ContentWritingDirection::leftToRight);
        QTextDocument streamed;
        MarkdownDocumentBuilder builder(streamed);
        builder.setStyle(style);
        builder.setTextComplete(complete);
        for (std::size_t length = 1; length <= text.size(); ++length) {
            if (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
                continue; // a stream never splits a character
            }
            const std::string_view prefix = std::string_view(text).substr(0, length);
            builder.setMarkdown(prefix);
            const Rendered fresh(prefix, style, complete);
            ASSERT_EQ(streamed.toHtml().toStdString(), fresh.document.toHtml().toStdString())
                << "after " << length << " bytes";
        }
        if (!complete) {
            builder.setTextComplete(true);
            EXPECT_EQ(streamed.toHtml().toStdString(), Rendered(text, style).document.toHtml().toStdString());
            continue;
        }
        // What has settled is not parsed again.
        builder.setMarkdown(text + "\n\nMore.");
        if (text.find("]: https") == std::string::npos) {
            EXPECT_GT(builder.lastParseStart(), text.size() / 2);
        } else {
            EXPECT_EQ(builder.lastParseStart(), 0u);
        }
    }
}

// A text that grows by much at once (a stall, then what arrived meanwhile) is parsed on from
// where the last update could resume, inside a list: the lists after it are lists of their own.
TEST(MarkdownDocumentBuilder, AListResumedByATextThatRunsOnIntoLaterListsLeavesThemTheirOwn)
{
    const auto items = [](const std::string& mark, const std::string& words, const std::string& nested = "") {
        std::string text;
        for (int item = 1; item <= 8; ++item) {
            text +=
                (mark.empty() ? std::to_string(item) + "." : mark) + " " + words + " " + std::to_string(item) + "\n";
            if (item == 4 && !nested.empty()) {
                text += "   1. " + nested + "\n   2. " + nested + "\n";
            }
        }
        return text;
    };
    const std::string texts[] = {
        items("", "first") + "\nBetween.\n\n" + items("", "second") + "\nAnd.\n\n" + items("", "third"),
        items("", "first", "inner") + "\nBetween.\n\n" + items("", "second", "inner"),
        items("-", "first") + "\nBetween.\n\n" + items("-", "second"),
        items("", "أول") + "\nبين.\n\n" + items("", "ثان"),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::size_t firstListEnd = text.find("\n\n");
        for (std::size_t cut = text.find('\n') + 1; cut < firstListEnd; cut = text.find('\n', cut) + 1) {
            SCOPED_TRACE("then everything after " + std::to_string(cut) + " bytes");
            QTextDocument streamed;
            MarkdownDocumentBuilder builder(streamed);
            builder.setStyle(testStyle());
            builder.setTextComplete(false);
            for (std::size_t line = 0; line < cut; line = text.find('\n', line) + 1) {
                builder.setMarkdown(std::string_view(text).substr(0, line));
            }
            builder.setMarkdown(std::string_view(text).substr(0, cut + 3));
            builder.setMarkdown(text);
            ASSERT_EQ(streamed.toHtml().toStdString(),
                      Rendered(text, testStyle(), false).document.toHtml().toStdString());
            builder.setTextComplete(true);
            EXPECT_EQ(streamed.toHtml().toStdString(), Rendered(text).document.toHtml().toStdString());
        }
    }
}

namespace {

std::vector<QTextTable*> tablesOf(QTextDocument& document)
{
    std::vector<QTextTable*> tables;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            tables.push_back(table);
        }
    }
    return tables;
}

} // namespace

TEST(MarkdownDocumentBuilder, ALongTableEndingAGrowingTextIsWrittenInRunsUntilItCloses)
{
    const std::string text = longTable(60, "Row");
    QTextDocument document;
    MarkdownDocumentBuilder builder(document);
    builder.setStyle(testStyle());
    builder.setTextComplete(false);
    int firstChange = 0;
    QObject::connect(&document, &QTextDocument::contentsChange,
                     [&](int position, int, int) { firstChange = std::min(firstChange, position); });
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
        const std::vector<QTextTable*> before = tablesOf(document);
        const int lastRunStart = before.empty() ? 0 : before.back()->firstPosition();
        firstChange = std::numeric_limits<int>::max();
        builder.setMarkdown(std::string_view(text).substr(0, end + 1));
        if (before.size() > 1) { // a new row changes the last run, or starts one after it
            EXPECT_GE(firstChange, lastRunStart - 1) << "after " << end + 1 << " bytes";
        }
    }
    // The head and 4 rows, then runs of 4 rows, all with the first run's column shares.
    std::vector<QTextTable*> runs = tablesOf(document);
    ASSERT_EQ(runs.size(), 15u);
    EXPECT_EQ(runs[0]->rows(), 5);
    EXPECT_EQ(runs[14]->rows(), 4);
    EXPECT_EQ(runs[0]->format().columnWidthConstraints().size(), 3);
    for (QTextTable* run : runs) {
        EXPECT_EQ(run->format().columnWidthConstraints(), runs[0]->format().columnWidthConstraints());
    }
    EXPECT_EQ(document.toPlainText().count("cache."), 60);
    // Where one run meets the next, the line between two rows is the one a whole table draws.
    Rendered whole(text);
    document.setTextWidth(600);
    whole.document.setTextWidth(600);
    EXPECT_EQ(document.size().height(), whole.document.size().height());

    // A block after it, or the whole text, closes the table: one table, as a fresh render has it.
    for (const bool closedByBlock : {true, false}) {
        Rendered streamed(text, testStyle(), false);
        if (closedByBlock) {
            streamed.builder.setMarkdown(text + "\nAfter.\n");
        } else {
            streamed.builder.setTextComplete(true);
        }
        const std::vector<QTextTable*> tables = tablesOf(streamed.document);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0]->rows(), 61);
        EXPECT_TRUE(tables[0]->format().columnWidthConstraints().isEmpty());
    }
}

TEST(MarkdownDocumentBuilder, ALongListInAGrowingTextIsWrittenInRunsUntilTheTextIsComplete)
{
    for (const std::string marker : {"-", "1."}) {
        SCOPED_TRACE(marker);
        std::string text;
        for (int item = 1; item <= 40; ++item) {
            text += marker + " item " + std::to_string(item) + "\n";
        }
        Rendered rendered(text, testStyle(), false);
        const auto listsAndNumbers = [&] {
            std::set<QTextList*> lists;
            int writtenNumbers = 0;
            for (QTextBlock block = rendered.document.begin(); block.isValid(); block = block.next()) {
                if (block.textList() != nullptr) {
                    lists.insert(block.textList());
                }
                writtenNumbers += block.text().startsWith(QString::number(block.blockNumber() + 1) + ". ") ? 1 : 0;
            }
            return std::pair{lists.size(), writtenNumbers};
        };
        // Lists of 16 items: numbers go on as text after the first.
        const std::pair<std::size_t, int> streamed =
            marker == "-" ? std::pair<std::size_t, int>{3, 0} : std::pair<std::size_t, int>{1, 24};
        EXPECT_EQ(listsAndNumbers(), streamed);
        rendered.builder.setTextComplete(true);
        EXPECT_EQ(listsAndNumbers(), (std::pair<std::size_t, int>{1, 0}));
        EXPECT_EQ(rendered.document.toHtml(), Rendered(text).document.toHtml());
    }
}

TEST(MarkdownDocumentBuilder, FinishedRowsItemsAndCodeLinesAreNotWrittenAgain)
{
    std::string table = "| Row | Value |\n|---|---:|\n";
    std::string list;
    std::string fence = "```\n";
    for (int index = 1; index <= 40; ++index) {
        const std::string number = std::to_string(index);
        table += "| row " + number + " | **" + number + "** |\n";
        list += "- item " + number + " with `code`\n";
        fence += "value_" + number + " = items[" + number + ":]\n";
    }
    for (const std::string& text : {table, list, fence}) {
        SCOPED_TRACE(text.substr(0, 20));
        QTextDocument document;
        MarkdownDocumentBuilder builder(document);
        builder.setStyle(testStyle());
        int firstChange = 0;
        QObject::connect(&document, &QTextDocument::contentsChange,
                         [&](int position, int, int) { firstChange = std::min(firstChange, position); });
        // Line by line, each line first in halves.
        for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
            const std::size_t lineStart = text.rfind('\n', end - 1) + 1;
            for (const std::size_t length : {lineStart + (end - lineStart) / 2, end + 1}) {
                const int charactersBefore = document.characterCount();
                firstChange = std::numeric_limits<int>::max();
                builder.setMarkdown(std::string_view(text).substr(0, length));
                if (end > text.size() / 2) {
                    EXPECT_GT(firstChange, charactersBefore * 3 / 4) << "after " << length << " bytes";
                }
            }
        }
        const Rendered fresh(text);
        EXPECT_EQ(document.toHtml().toStdString(), fresh.document.toHtml().toStdString());
    }
}

TEST(MarkdownDocumentBuilder, ATightBulletedListIsParsedFromItsLastFinishedItem)
{
    std::string bulleted;
    for (int index = 1; index <= 30; ++index) {
        bulleted += "- item " + std::to_string(index) + " with *emphasis*\n";
    }
    // Where the next update starts parsing: the last item's line, or the list's start where a
    // parse from an item would not see the whole list.
    const struct {
        const char* name;
        std::string text;
        std::size_t parseStart;
    } cases[] = {
        {"tight", bulleted, bulleted.rfind("- item 30")},
        {"another bullet", "* one\n* two\n* three\n", std::string("* one\n* two\n").size()},
        {"a blank line before an item", "- one\n- two\n\n- three\n- four\n", 0},
        {"numbered", "1. one\n1. two\n1. three\n", 0},
        {"an item whose text starts on a later line", "- one\n-\n  - nested\n", 0},
    };
    for (const auto& [name, text, parseStart] : cases) {
        SCOPED_TRACE(name);
        QTextDocument document;
        MarkdownDocumentBuilder builder(document);
        builder.setStyle(testStyle());
        builder.setTextComplete(false);
        builder.setMarkdown(text);
        const std::string grown = text + text.substr(0, 2) + "next";
        builder.setMarkdown(grown);
        EXPECT_EQ(builder.lastParseStart(), parseStart);
        EXPECT_EQ(document.toHtml().toStdString(), Rendered(grown, testStyle(), false).document.toHtml().toStdString());
    }
}

TEST(MarkdownDocumentBuilder, ABracketColonDefinesNothingWhereNoLineStartsALabel)
{
    QTextDocument document;
    MarkdownDocumentBuilder builder(document);
    const std::string text = "Loop `for x in a[1:]:` here, and `{k[0]: v}` there.\n\nSecond paragraph.\n\n";
    builder.setMarkdown(text);
    builder.setMarkdown(text + "Third.");
    EXPECT_EQ(builder.lastParseStart(), text.find("Second"));
}

TEST(MarkdownDocumentBuilder, DollarsShowAsWrittenUnlessTheyFrameMath)
{
    struct Case {
        const char* markdown;
        const char* text;
    };
    const Case cases[] = {
        {"I paid $5 and then $10.", "I paid $5 and then $10."},
        {"$x^2$", "x²"},
        {"a $x$5 b", "a $x$5 b"},
        {"a $ x$ b", "a $ x$ b"},
        {"$\\frac{a+1}{2} \\leq \\unknown$", "(a+1)/2 ≤ \\unknown"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.markdown);
        EXPECT_EQ(Rendered(item.markdown).plainText(), item.text);
    }
    const Rendered math("Area $\\pi r^2$ here");
    EXPECT_TRUE(formatOf(math.document, "π").fontItalic());
    EXPECT_FALSE(formatOf(math.document, "Area").fontItalic());
}

TEST(MarkdownDocumentBuilder, RendersTheElementsOfAnAnswer)
{
    const Rendered rendered(fixtures[0]);
    EXPECT_TRUE(formatOf(rendered.document, "text").fontItalic());
    EXPECT_EQ(formatOf(rendered.document, "bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(rendered.document, "gone").fontStrikeOut());
    EXPECT_TRUE(formatOf(rendered.document, "int main").fontFixedPitch());
    EXPECT_EQ(rendered.document.firstBlock().blockFormat().headingLevel(), 1);
    // The code keeps its blank line; the unclosed fence holds everything after it.
    EXPECT_NE(rendered.plainText().find("int main()\n\n{ return 0; }"), std::string::npos);
    EXPECT_NE(rendered.plainText().find("still code"), std::string::npos);

    const Rendered lists(fixtures[1]);
    int listBlocks = 0;
    int checked = 0;
    int unchecked = 0;
    for (QTextBlock block = lists.document.begin(); block.isValid(); block = block.next()) {
        listBlocks += block.textList() != nullptr ? 1 : 0;
        checked += block.blockFormat().marker() == QTextBlockFormat::MarkerType::Checked ? 1 : 0;
        unchecked += block.blockFormat().marker() == QTextBlockFormat::MarkerType::Unchecked ? 1 : 0;
    }
    EXPECT_EQ(listBlocks, 9);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(unchecked, 1);
    EXPECT_NE(lists.plainText().find("3. third"), std::string::npos);
    EXPECT_NE(lists.plainText().find("4. fourth"), std::string::npos);

    const Rendered tables(fixtures[2]);
    std::vector<QTextTable*> found;
    for (QTextFrame* frame : tables.document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            found.push_back(table);
        }
    }
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->rows(), 3);
    EXPECT_EQ(found[0]->columns(), 3);
    EXPECT_EQ(found[0]->cellAt(1, 0).firstCursorPosition().block().text(), "a");
    EXPECT_EQ(found[0]->cellAt(2, 2).firstCursorPosition().block().text(), "");
    EXPECT_EQ(found[0]->cellAt(0, 1).firstCursorPosition().blockFormat().alignment(),
              Qt::AlignRight | Qt::AlignAbsolute);
}

TEST(MarkdownDocumentBuilder, RawHtmlIsTextAndImagesShowTheirDescription)
{
    const Rendered rendered(fixtures[3]);
    const std::string text = rendered.plainText();
    EXPECT_NE(text.find("<b>raw</b> & <div>html</div>"), std::string::npos);
    EXPECT_NE(text.find("a cat"), std::string::npos);
    EXPECT_EQ(rendered.document.toHtml().indexOf("<img"), -1);
    EXPECT_EQ(formatOf(rendered.document, "https://e.com/page").anchorHref(), "https://e.com/page");
    EXPECT_EQ(formatOf(rendered.document, "www.example.org").anchorHref(), "http://www.example.org");
    EXPECT_EQ(formatOf(rendered.document, "a cat").anchorHref(), "");

    const Rendered references(fixtures[4]);
    EXPECT_EQ(formatOf(references.document, "the docs").anchorHref(), "https://example.com/docs");
    EXPECT_EQ(references.plainText().find("[docs]"), std::string::npos);
}

TEST(MarkdownDocumentBuilder, CrlfLineEndsLeaveNoCarriageReturns)
{
    const Rendered rendered(fixtures[5]);
    EXPECT_EQ(rendered.document.toPlainText().indexOf('\r'), -1);
    EXPECT_EQ(rendered.document.firstBlock().text(), "Line one line two");
}

TEST(MarkdownDocumentBuilder, LaysEveryBlockOutInTheStyleDirection)
{
    const Rendered rendered(fixtures[6], testStyle(ContentWritingDirection::rightToLeft));
    for (QTextBlock block = rendered.document.begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.textDirection(), Qt::RightToLeft);
        EXPECT_EQ(block.blockFormat().alignment(), Qt::AlignRight | Qt::AlignAbsolute);
    }
}

TEST(MarkdownDocumentBuilder, ANulShowsAsTheReplacementCharacterWherever)
{
    using namespace std::string_literals;
    const std::string cases[] = {
        "text a\0b"s,   "code `a\0b`"s, "```\na\0b\n```\n"s,         "~~~\nunclosed a\0b\n"s,  "    indented a\0b\n"s,
        "math $a\0b$"s, "$$a\0b$$"s,    "| h |\n|---|\n| a\0b |\n"s, "[a\0b](https://e.com)"s,
    };
    for (const std::string& markdown : cases) {
        SCOPED_TRACE(testing::PrintToString(markdown));
        const Rendered rendered(markdown);
        const QString text = rendered.document.toRawText();
        EXPECT_FALSE(text.contains(QChar(0)));
        EXPECT_TRUE(text.contains(QChar::ReplacementCharacter));
    }
}

TEST(MarkdownDocumentBuilder, MathNestedBeyondAnyRealFormulaShowsAsWritten)
{
    const std::string braces = std::string(60000, '{') + "x" + std::string(60000, '}');
    const Rendered rendered("Before $" + braces + "$ after");
    EXPECT_EQ(rendered.plainText(), "Before " + braces + " after");
}
