#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the Markdown builder reads off the text itself, without a document: where lines and
// top-level blocks start, whether later text can still change what is shown, and a quick parse
// of the top-level blocks.
class MarkdownTextScan {
public:
    MarkdownTextScan() = delete;

    // The dialect every parse uses: tables, strikethrough, task lists and math spans, with raw
    // HTML kept as text.
    static const unsigned parserFlags;

    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Whether the line at `start` begins a list item, which could still join a list above it.
    static bool startsListItem(std::string_view text, std::size_t start);

    static std::size_t lineStartOf(std::string_view text, std::size_t offset);

    // Whether a line of `text` may start a link reference definition, which can change links
    // anywhere: after its indentation and any quote or list marks, a "[" whose label closes with
    // "]:" within the longest label. A "]:" elsewhere (a slice in code) defines nothing.
    static bool mayHoldReferenceDefinition(std::string_view text);

    // What the parser told of a top-level block, enough to tell whether a run may start there.
    struct TopLevelBlockKind {
        bool isList = false;
        bool isFencedCode = false;
        bool isTable = false;
        bool followsList = false;
    };

    // Whether the top-level block whose first text lies at `offset` starts a run that nothing
    // after it can join to what is before: the block's first line (a fenced block's fence, else
    // the line of its first text) is complete, starts at the margin, follows a blank line, and is
    // no list item that could still join a list just above. Returns that line's start.
    static std::optional<std::size_t> settledLineStart(std::string_view text, std::size_t offset,
                                                       TopLevelBlockKind kind);

    // The text of a table at `start` from its head and delimiter lines, then its rows from the
    // body row `firstRow` on (a table's rows are a line each), so that an update parses what it
    // writes rather than the whole table. Empty when the lines are not there.
    static std::string tableTextFromRow(std::string_view text, std::size_t start, int firstRow, int headRows);

    // Where a parse of a bulleted list at `listStart` may begin instead at its item whose first
    // text lies at `itemTextOffset`: that item's line, when it starts at the margin with a bullet
    // and no blank line comes before it in the list (a blank line there makes the whole list
    // loose, which a parse from the item would not see). Numbered items count from the list's
    // start, so they are parsed with it.
    static std::optional<std::size_t> bulletItemLineStart(std::string_view text, std::size_t listStart,
                                                          std::size_t itemTextOffset);

    // What a quick parse without writing tells of the top-level blocks of a text: how many
    // there are, whether the last is a table, and the longest text of each of that table's
    // columns over its first `measuredRows` rows (in characters, code counting wider).
    struct TopLevelScan {
        int blocks = 0;
        bool lastIsTable = false;
        std::vector<std::size_t> columnLengths;
    };
    static TopLevelScan scanTopLevelBlocks(std::string_view text, int measuredRows);
};
