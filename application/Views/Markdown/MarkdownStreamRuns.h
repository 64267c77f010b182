#pragma once

#include "Views/Markdown/MarkdownOpenBlockResume.h"
#include "Views/Markdown/MarkdownTextScan.h"

#include <QList>
#include <QTextFormat>
#include <QTextTableCell>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTextCursor;
class QTextDocument;
class QTextTable;

// What one render pass keeps of the top-level blocks it writes, so that the next pass can go
// on from them: where each starts, the long table or list at the end of a growing text that
// goes in runs, and where the last block may be resumed. A resumed pass checks that it meets
// the block the resume was made for; when it does not, or a table in runs is followed after
// all, it throws `Mismatch` and the text is rendered again from the start.
//
// A long table at the end of a text that is still growing is written as a run of tables of
// at most `tableRunRows` rows (the first with the head rows too), so that each update lays out
// only the last of them; the columns of all take their shares from the first run's text.
// Likewise, the items of a long top-level list go in lists of `listRunItems` items (numbered
// ones, from the second run on, with their numbers written).
class MarkdownStreamRuns {
public:
    using TopLevelBlockKind = MarkdownTextScan::TopLevelBlockKind;

    static constexpr int tableRunRows = 4;
    static constexpr int listRunItems = 16;

    struct Mismatch {};

    struct TopLevelBlock {
        int documentPosition = 0;
        bool startsInEmptyBlock = false;
        TopLevelBlockKind kind;
        QTextBlockFormat precedingBlockFormat;
        QTextCharFormat precedingCharFormat;
        std::optional<std::size_t> firstTextOffset; // in the whole text, when the parser pointed into it
        bool sawText = false;
        bool resumed = false; // begun by an earlier pass: nothing here tells where
    };

    // Where the last top-level block could be resumed by the next pass.
    struct ResumePoint {
        MarkdownOpenBlockResume resume;
        int documentPosition = 0;
        bool startsInEmptyBlock = false;
        QTextBlockFormat precedingBlockFormat;
        QTextCharFormat precedingCharFormat;
    };

    // How an item of a top-level list starts: the first of a new run's list, and the first
    // item a resumed list writes again.
    struct TopItemStart {
        int index = 0; // in its list, from 0
        bool startsRun = false;
        bool resumesWriting = false;
    };

    // The pass parses `text` from `start` on; a table resumed in runs is parsed without its kept
    // body rows, and a resumed list may be parsed from its first item not kept (`textSkipsKept`).
    MarkdownStreamRuns(QTextDocument& document, std::string_view text, std::size_t start, bool textComplete,
                       const MarkdownOpenBlockResume& resume, const QTextBlockFormat& resumedBlockFormat,
                       const QTextCharFormat& resumedCharFormat, bool textSkipsKept);

    const MarkdownOpenBlockResume& resume() const { return resume_; }
    // Whether the parse meets the resumed block's kept rows or items, which it does not write.
    bool textHoldsKept() const { return !textSkipsKept_; }
    const QTextBlockFormat& resumedBlockFormat() const { return resumedBlockFormat_; }
    const QTextCharFormat& resumedCharFormat() const { return resumedCharFormat_; }

    // A top-level block the parse enters; true when it is the resumed one.
    bool enterTopLevelBlock(TopLevelBlockKind kind, int documentPosition, bool startsInEmptyBlock,
                            const QTextBlockFormat& precedingBlockFormat, const QTextCharFormat& precedingCharFormat);
    const std::vector<TopLevelBlock>& topLevelBlocks() const { return topLevelBlocks_; }
    bool inResumedBlock() const { return !topLevelBlocks_.empty() && topLevelBlocks_.back().resumed; }
    // Whether a pass that parsed to the end met the block its resume was made for.
    bool metResumedBlock() const { return resume_.kind == MarkdownOpenBlockResume::Kind::none || resumedBlockSeen_; }
    // Remembers where the current top-level block's and top-level item's first text lie.
    void noteText(std::string_view text);

    // Whether a table or list went in runs, to be written whole once the text is complete.
    bool wroteRuns() const { return wroteRuns_; }

    TopItemStart enterTopLevelItem(bool outerListIsTopLevel);
    void addTopLevelItem(bool written, bool startsRun, int documentPosition, bool startsInEmptyBlock,
                         const QTextBlockFormat& blockFormat, const QTextCharFormat& charFormat);
    // The first item of the top-level list (or run) being written.
    void setTopListAnchor(int position) { topListAnchor_ = position; }

    // A fenced or indented block of code; a top-level one may be resumed after its kept lines.
    void enterCode(bool topLevel, int start, const QTextBlockFormat& lineFormat, const QTextCharFormat& charFormat);
    void enterResumedCode();
    // The code of the block just left that is not in the document yet.
    std::string_view codeToWrite(std::string_view code, bool topLevel) const;
    void leaveCode(std::string_view code, bool topLevel);

    // A table the parse enters, with the rows the parser counted: the rows it has, with the
    // kept ones the text skips. A top-level table that ends a growing text goes in runs when it
    // is long, and stays in runs when it was resumed in runs.
    int enterTable(bool topLevel, int headRows, int parsedRows, int columns, bool writes);
    bool tableInRuns() const { return runsHeadRows_ >= 0; }
    // The columns' shares of the table in runs, when they come from this pass's text.
    std::optional<QList<QTextLength>> runColumnWidths() const { return runColumnWidths_; }
    // Writes the table at `cursor`: whole, or the first run.
    QTextTable* insertTable(QTextCursor& cursor, int columns, const QTextTableFormat& format, bool topLevel);
    // The resumed table (or the run it is resumed in), with rows added for those not kept.
    QTextTable* resumeTable(int columns, QTextTableFormat& format);
    // The row the parser enters, counting the kept rows the text skips; starts the next run
    // of a table in runs when the row is its first.
    int enterRow(int row, const QTextTableFormat& format, const QTextBlockFormat& holderFormat, QTextCursor& cursor,
                 QTextTable*& table);
    // A cell to write into; none for a kept row's.
    QTextTableCell cellAt(const QTextTable* table, int row, int column) const;
    // The formats of the block after the top-level table just written, for its resume.
    void noteAfterTable(const QTextBlockFormat& blockFormat, const QTextCharFormat& charFormat);
    void leaveTable();

    // Where the next pass may resume inside the last top-level block: after all but the last
    // row of a table, before the last item of a list whose first line is complete (the items
    // before it are finished then), or after all but the last complete line of fenced code.
    std::optional<ResumePoint> resumePoint() const;

private:
    static int tableRunOf(int row, int headRows);
    // Items of the current top-level list that the parsed text leaves out.
    int skippedItems() const;
    static int tableRunStart(int run, int headRows);
    static QList<QTextLength> columnWidths(const std::vector<std::size_t>& columnLengths, int columns);
    // Rows of the table in runs that go in its run `run`.
    int runRows(int run) const;

    // The last top-level table, list items and fenced block seen, for resumePoint().
    struct TableRecord {
        int rows = 0;
        int headRows = 0;
        bool inRuns = false;
        std::vector<int> runAnchors; // a position in each run's table (one for a whole table); 0 when not there
        QTextBlockFormat afterBlockFormat;
        QTextCharFormat afterCharFormat;
    };
    struct TopItem {
        bool written = false;
        int listAnchor = 0; // the first item of the list (or run) it is in
        int documentPosition = 0;
        bool startsInEmptyBlock = false;
        QTextBlockFormat blockFormat;
        QTextCharFormat charFormat;
        std::optional<std::size_t> firstTextOffset;
    };
    struct CodeRecord {
        bool topLevel = false;
        int start = 0;
        std::string text;
        QTextBlockFormat lineFormat; // of the lines after the first
        QTextCharFormat charFormat;
    };

    QTextDocument& document_;
    std::string_view text_;
    std::size_t start_;
    bool textComplete_;
    MarkdownOpenBlockResume resume_;
    QTextBlockFormat resumedBlockFormat_;
    QTextCharFormat resumedCharFormat_;
    bool textSkipsKept_;
    bool resumedBlockSeen_ = false;
    bool listResumed_ = false;
    bool wroteRuns_ = false;
    std::vector<TopLevelBlock> topLevelBlocks_;
    std::vector<TopItem> topItems_;
    int topListAnchor_ = 0;
    CodeRecord lastCode_;
    TableRecord lastTable_;
    int keptRows_ = 0;
    int skippedRows_ = 0;
    int tableHeadRows_ = 0;
    std::vector<QTextTable*> runs_; // of a table in runs; null for runs before a resumed one
    int runsHeadRows_ = -1;         // of a table in runs; -1 for a whole table
    int tableRows_ = 0;
    std::optional<QList<QTextLength>> runColumnWidths_;
};
