/*
 * Exercises checks that work on raw Markdown source by byte offset, as a view needs when text is
 * still arriving: what a line starts with, whether a block can still change, and which part of a
 * table to take. The last test covers a quick parse that counts blocks and measures table columns.
 * Each test passes plain strings and compares the returned offsets, flags or texts, so no state or
 * order links them.
 */
#include "Views/Markdown/MarkdownTextScan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

TEST(MarkdownTextScan, TellsAListItemsMarkFromTextThatOnlyLooksLikeOne)
{
    // The offset matters in the row with 5: "Text" and its line end fill offsets 0 to 4, so 5 is
    // the "2" that opens the second line.
    const struct {
        std::string_view text;
        std::size_t start;
        bool startsItem;
    } cases[] = {
        {"- item", 0, true},
        {"* item", 0, true},
        {"+", 0, true}, // the mark alone, the text still to come
        {"1. step", 0, true},
        {"1) step", 0, true},
        {"Text\n2. step", 5, true},
        {"12345678901. step", 0, false}, // more digits than a list number has
        {"-item", 0, false},
        {"1.5 litres", 0, false},
        {"12", 0, false},
        {"Word", 0, false},
        {"", 0, false},
    };
    for (const auto& [text, start, startsItem] : cases) {
        EXPECT_EQ(MarkdownTextScan::startsListItem(text, start), startsItem) << text;
    }
}

TEST(MarkdownTextScan, ALineStartsAfterTheLineEndBeforeIt)
{
    // The line ends stand at offsets 2 and 5. Offset 6 is the text's length, one past the last
    // character, and must give the empty line that follows rather than the line of "cd".
    const std::string_view text = "ab\ncd\n";
    EXPECT_EQ(MarkdownTextScan::lineStartOf(text, 0), 0u);
    EXPECT_EQ(MarkdownTextScan::lineStartOf(text, 2), 0u); // the line end belongs to its line
    EXPECT_EQ(MarkdownTextScan::lineStartOf(text, 3), 3u);
    EXPECT_EQ(MarkdownTextScan::lineStartOf(text, 5), 3u);
    EXPECT_EQ(MarkdownTextScan::lineStartOf(text, 6), 6u);
}

TEST(MarkdownTextScan, OnlyALabelOpeningALineMayDefineAReference)
{
    // CommonMark allows at most 999 characters in a label, so 1000 cannot define a reference
    // although the line is otherwise well formed.
    const std::string longLabel = "[" + std::string(1000, 'x') + "]: /url";
    // The row with `items[1:]:` does contain the "]:" of a definition, but its bracket does not
    // open a line. Indents, quote marks and list marks before a label still leave it at the start
    // of its line.
    const struct {
        std::string text;
        bool mayDefine;
    } cases[] = {
        {"[label]: https://example.com", true},
        {"Text.\n\n  > [label]: /url", true},
        {"- [label]: /url", true},
        {"1. [label]: /url", true},
        {"A slice `items[1:]` in code.", false},
        {"Loop `for item in items[1:]:`\n\nand `{k[0]: v}` keys.", false},
        {"Text [label]: not where a line starts", false},
        {"No brackets at all.", false},
        {longLabel, false},
    };
    for (const auto& [text, mayDefine] : cases) {
        EXPECT_EQ(MarkdownTextScan::mayHoldReferenceDefinition(text), mayDefine) << text;
    }
}

TEST(MarkdownTextScan, ABlockSettlesOnACompleteMarginLineAfterABlankLine)
{
    using Kind = MarkdownTextScan::TopLevelBlockKind;
    const Kind paragraph{};
    const Kind list{.isList = true};
    const Kind listAfterList{.isList = true, .followsList = true};
    const Kind fence{.isFencedCode = true};
    const struct {
        std::string_view text;
        std::string_view firstText;
        Kind kind;
        std::optional<std::string_view> lineStart; // where the settled line starts, when it does
    } cases[] = {
        {"First.\n\nSecond.\n", "Second", paragraph, "Second"},
        {"First.\n\nSecond.", "Second", paragraph, std::nullopt},     // the line is not complete
        {"First.\nSecond.\n", "Second", paragraph, std::nullopt},     // no blank line before it
        {"First.\n\n  Second.\n", "Second", paragraph, std::nullopt}, // not at the margin
        {"First.\n \t\nSecond.\n", "Second", paragraph, "Second"},    // a line of blanks is blank
        {"Second.\n", "Second", paragraph, std::nullopt},             // the text's first block
        {"First.\n\n- item\n", "item", list, "- item"},
        {"- one\n\n- two\n", "two", listAfterList, std::nullopt}, // could still join the list above
        {"Para.\n\n- item\n", "item", paragraph, std::nullopt},   // a list item that is no list yet
        {"First.\n\n```py\ncode\n", "code", fence, "```py"},
        {"First.\n\n    code\n", "code", fence, std::nullopt}, // no fence line
    };
    for (const auto& [text, firstText, kind, lineStart] : cases) {
        // The offset passed in is where the block's text begins, past its mark. For "- item" after
        // "First." that is the "i" at 10, while the settled line starts at the "-" at 8. For the
        // fence, "code" is even a line below the answer.
        const std::optional<std::size_t> start = MarkdownTextScan::settledLineStart(text, text.find(firstText), kind);
        // An empty optional means not settled, which keeps that result apart from a line starting
        // at offset 0.
        const std::optional<std::size_t> expected =
            lineStart ? std::optional(text.find(*lineStart)) : std::optional<std::size_t>();
        EXPECT_EQ(start, expected) << text;
    }
}

TEST(MarkdownTextScan, ATableTextFromARowKeepsItsHeadAndSkipsTheRowsBefore)
{
    // Row 1 is the first body row, so asking for row 3 drops "| 1 |" and "| 2 |". The last row has
    // no line end yet and still counts as row 4.
    const std::string table = "| Head |\n|---|\n| 1 |\n| 2 |\n| 3 |\n| 4";
    const std::string text = "Para.\n\n" + table;
    // The paragraph's line end is at 5, so start is 6, the empty line, and the table begins at 7.
    // The scan has to pass over that blank line and leave it out of its result.
    const std::size_t start = text.find("\n\n") + 1; // from the blank line before the table
    EXPECT_EQ(MarkdownTextScan::tableTextFromRow(text, start, 1, 1), table);
    EXPECT_EQ(MarkdownTextScan::tableTextFromRow(text, start, 3, 1), "| Head |\n|---|\n| 3 |\n| 4");
    EXPECT_EQ(MarkdownTextScan::tableTextFromRow(text, start, 4, 1), "| Head |\n|---|\n| 4");
    EXPECT_EQ(MarkdownTextScan::tableTextFromRow(text, start, 5, 1), "") << "the rows before it are not all there";
    EXPECT_EQ(MarkdownTextScan::tableTextFromRow("| Head |", 0, 1, 1), "") << "no delimiter line";
}

TEST(MarkdownTextScan, AQuickParseCountsTopLevelBlocksAndMeasuresTheLastTablesFirstRows)
{
    const std::string text = "Para.\n\n- a\n- b\n\n| a | bb |\n|---|---|\n| 1 | `xyz` |\n| 12345 | 1 |\n";
    const MarkdownTextScan::TopLevelScan scan = MarkdownTextScan::scanTopLevelBlocks(text, 2);
    EXPECT_EQ(scan.blocks, 3);
    EXPECT_TRUE(scan.lastIsTable);
    // The head and the first body row; code counts a third wider; "12345" is past the rows measured.
    EXPECT_EQ(scan.columnLengths, (std::vector<std::size_t>{1, 4}));

    // The lengths belong to a table that ends the text; with a paragraph after it, the same table
    // must yield none.
    const MarkdownTextScan::TopLevelScan followed = MarkdownTextScan::scanTopLevelBlocks(text + "\nAfter.\n", 2);
    EXPECT_EQ(followed.blocks, 4);
    EXPECT_FALSE(followed.lastIsTable);
    EXPECT_TRUE(followed.columnLengths.empty());
}
