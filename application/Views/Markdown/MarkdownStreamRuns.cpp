#include "Views/Markdown/MarkdownStreamRuns.h"

#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace {

using Kind = MarkdownOpenBlockResume::Kind;

// How many document positions a stretch of code takes (each line end is a block's end).
int codeLength(std::string_view code)
{
    return static_cast<int>(QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())).size());
}

} // namespace

MarkdownStreamRuns::MarkdownStreamRuns(QTextDocument& document, std::string_view text, std::size_t start,
                                       bool textComplete, const MarkdownOpenBlockResume& resume,
                                       const QTextBlockFormat& resumedBlockFormat,
                                       const QTextCharFormat& resumedCharFormat, bool textSkipsKept)
    : document_(document), text_(text), start_(start), textComplete_(textComplete), resume_(resume),
      resumedBlockFormat_(resumedBlockFormat), resumedCharFormat_(resumedCharFormat), textSkipsKept_(textSkipsKept)
{
}

int MarkdownStreamRuns::tableRunOf(int row, int headRows)
{
    return row < headRows + tableRunRows ? 0 : 1 + (row - headRows - tableRunRows) / tableRunRows;
}

int MarkdownStreamRuns::tableRunStart(int run, int headRows)
{
    return run == 0 ? 0 : headRows + run * tableRunRows;
}

// The columns' shares of a table written in runs, from the longest text of each: bounded, so
// that one long cell takes no more than a fair share, and with room for the cells' padding and
// a few more digits than the first rows have.
QList<QTextLength> MarkdownStreamRuns::columnWidths(const std::vector<std::size_t>& columnLengths, int columns)
{
    std::vector<double> weights(static_cast<std::size_t>(columns), 9);
    for (std::size_t column = 0; column < weights.size() && column < columnLengths.size(); ++column) {
        weights[column] = std::clamp(static_cast<double>(columnLengths[column]), 4.0, 32.0) + 5;
    }
    double total = 0;
    for (const double weight : weights) {
        total += weight;
    }
    QList<QTextLength> widths;
    for (const double weight : weights) {
        widths.push_back(QTextLength(QTextLength::PercentageLength, weight * 100 / total));
    }
    return widths;
}

int MarkdownStreamRuns::skippedItems() const
{
    return listResumed_ && textSkipsKept_ && inResumedBlock() ? resume_.keptUnits : 0;
}

int MarkdownStreamRuns::runRows(int run) const
{
    const int start = tableRunStart(run, runsHeadRows_);
    return std::min(tableRows_, tableRunStart(run + 1, runsHeadRows_)) - start;
}

bool MarkdownStreamRuns::enterTopLevelBlock(TopLevelBlockKind kind, int documentPosition, bool startsInEmptyBlock,
                                            const QTextBlockFormat& precedingBlockFormat,
                                            const QTextCharFormat& precedingCharFormat)
{
    if (!topLevelBlocks_.empty() && topLevelBlocks_.back().kind.isTable && lastTable_.inRuns) {
        // The table in runs is followed after all: it is written again as one.
        throw Mismatch{};
    }
    kind.followsList = !topLevelBlocks_.empty() && topLevelBlocks_.back().kind.isList;
    const bool resumesHere = topLevelBlocks_.empty() && resume_.kind != Kind::none;
    topLevelBlocks_.push_back({documentPosition, startsInEmptyBlock, kind, precedingBlockFormat, precedingCharFormat,
                               std::nullopt, false, resumesHere});
    topItems_.clear();
    // Only the resumed list goes on after its kept items: a later list of the same pass is a
    // list of its own, whatever its items' count.
    listResumed_ = false;
    if (resumesHere) {
        // The first top-level block of a resumed pass must be the block the resume was made
        // for; what it wrote before counts as written.
        const bool matches = resume_.kind == Kind::table  ? kind.isTable
                             : resume_.kind == Kind::list ? kind.isList
                                                          : kind.isFencedCode;
        if (!matches) {
            throw Mismatch{};
        }
        resumedBlockSeen_ = true;
        listResumed_ = kind.isList;
    }
    return resumesHere;
}

void MarkdownStreamRuns::noteText(std::string_view text)
{
    const bool inText = text.data() >= text_.data() && text.data() < text_.data() + text_.size();
    if (!topLevelBlocks_.empty() && !topLevelBlocks_.back().sawText) {
        TopLevelBlock& block = topLevelBlocks_.back();
        block.sawText = true;
        if (inText) {
            block.firstTextOffset = static_cast<std::size_t>(text.data() - text_.data());
        }
    }
    if (!topItems_.empty() && !topItems_.back().firstTextOffset && inText) {
        topItems_.back().firstTextOffset = static_cast<std::size_t>(text.data() - text_.data());
    }
}

MarkdownStreamRuns::TopItemStart MarkdownStreamRuns::enterTopLevelItem(bool outerListIsTopLevel)
{
    const int index = static_cast<int>(topItems_.size()) + skippedItems();
    TopItemStart start;
    start.index = index;
    start.startsRun = !textComplete_ && outerListIsTopLevel && index > 0 && index % listRunItems == 0;
    if (start.startsRun) {
        wroteRuns_ = true;
    }
    // The first item not kept: writing goes on after the kept ones.
    start.resumesWriting = listResumed_ && index == resume_.keptUnits;
    return start;
}

void MarkdownStreamRuns::addTopLevelItem(bool written, bool startsRun, int documentPosition, bool startsInEmptyBlock,
                                         const QTextBlockFormat& blockFormat, const QTextCharFormat& charFormat)
{
    if (!written) {
        topItems_.push_back({});
        return;
    }
    // A new run's list is made with its first item: it is its own anchor.
    const int anchor = startsRun ? -1 : topListAnchor_;
    topItems_.push_back({true, anchor, documentPosition, startsInEmptyBlock, blockFormat, charFormat, std::nullopt});
}

void MarkdownStreamRuns::enterCode(bool topLevel, int start, const QTextBlockFormat& lineFormat,
                                   const QTextCharFormat& charFormat)
{
    lastCode_ = {topLevel, start, {}, lineFormat, charFormat};
}

void MarkdownStreamRuns::enterResumedCode()
{
    // The block and its kept lines are there: the code goes on after them.
    lastCode_ = {true, resume_.anchorPosition, {}, resumedBlockFormat_, resumedCharFormat_};
}

std::string_view MarkdownStreamRuns::codeToWrite(std::string_view code, bool topLevel) const
{
    if (topLevel && inResumedBlock()) {
        if (resume_.keptCodeBytes > code.size()) {
            throw Mismatch{};
        }
        code.remove_prefix(resume_.keptCodeBytes);
    }
    return code;
}

void MarkdownStreamRuns::leaveCode(std::string_view code, bool topLevel)
{
    if (lastCode_.topLevel && topLevel) {
        lastCode_.text = code;
    }
}

int MarkdownStreamRuns::enterTable(bool topLevel, int headRows, int parsedRows, int columns, bool writes)
{
    skippedRows_ = topLevel && textSkipsKept_ && inResumedBlock() ? std::max(0, resume_.keptUnits - headRows) : 0;
    tableHeadRows_ = headRows;
    const int rows = std::max(1, parsedRows + skippedRows_);
    // Only the last block of a text that is still growing can be long and open at once. A
    // table resumed in runs stays in runs until a block follows it (see enterTopLevelBlock).
    const bool resumesRuns = topLevel && inResumedBlock() && resume_.tableInRuns && !textComplete_;
    std::optional<MarkdownTextScan::TopLevelScan> scan;
    if (!resumesRuns && topLevel && !textComplete_ && rows > headRows + tableRunRows) {
        scan = MarkdownTextScan::scanTopLevelBlocks(text_.substr(start_), headRows + tableRunRows);
        if (!scan->lastIsTable || scan->blocks != static_cast<int>(topLevelBlocks_.size())) {
            scan.reset();
        }
    }
    const bool inRuns = resumesRuns || scan.has_value();
    if (topLevel) {
        lastTable_ = {rows, headRows, inRuns, {}, {}, {}};
    }
    keptRows_ = 0;
    runs_.clear();
    runsHeadRows_ = -1;
    tableRows_ = rows;
    runColumnWidths_.reset();
    if (writes && inRuns) {
        if (scan) {
            runColumnWidths_ = columnWidths(scan->columnLengths, columns);
        }
        runsHeadRows_ = headRows;
        wroteRuns_ = true;
    }
    return rows;
}

QTextTable* MarkdownStreamRuns::insertTable(QTextCursor& cursor, int columns, const QTextTableFormat& format,
                                            bool topLevel)
{
    QTextTable* table = nullptr;
    if (tableInRuns()) {
        runs_.push_back(cursor.insertTable(runRows(0), columns, format));
        table = runs_.back();
    } else {
        table = cursor.insertTable(tableRows_, columns, format);
    }
    if (topLevel) {
        lastTable_.runAnchors.push_back(table->firstPosition());
    }
    return table;
}

// The head and the kept rows are there: rows are added for the rest, in the table (or the
// run) the resume was made in.
QTextTable* MarkdownStreamRuns::resumeTable(int columns, QTextTableFormat& format)
{
    const bool inRuns = tableInRuns();
    const int run = inRuns ? tableRunOf(resume_.runStartRow, runsHeadRows_) : 0;
    QTextCursor anchor(&document_);
    anchor.setPosition(resume_.anchorPosition);
    QTextTable* table = anchor.currentTable();
    const int keptInTable = resume_.keptUnits - resume_.runStartRow;
    // A table in runs keeps its rows not kept, emptied.
    const bool rowsMatch = inRuns ? table != nullptr && table->rows() >= keptInTable && table->rows() <= runRows(run)
                                  : table != nullptr && table->rows() == keptInTable;
    if (inRuns != resume_.tableInRuns || !rowsMatch || tableRows_ < resume_.keptUnits || table->columns() != columns
        || (inRuns && tableRunStart(run, runsHeadRows_) != resume_.runStartRow)) {
        throw Mismatch{};
    }
    if (inRuns) {
        format.setColumnWidthConstraints(table->format().columnWidthConstraints());
    }
    const int wanted = inRuns ? runRows(run) : tableRows_;
    if (wanted > table->rows()) {
        table->appendRows(wanted - table->rows());
    }
    keptRows_ = resume_.keptUnits;
    if (inRuns) {
        runs_.assign(static_cast<std::size_t>(run), nullptr);
        runs_.push_back(table);
        lastTable_.runAnchors.assign(static_cast<std::size_t>(run), 0);
    }
    lastTable_.runAnchors.push_back(resume_.anchorPosition);
    return table;
}

int MarkdownStreamRuns::enterRow(int row, const QTextTableFormat& format, const QTextBlockFormat& holderFormat,
                                 QTextCursor& cursor, QTextTable*& table)
{
    if (skippedRows_ > 0 && row == tableHeadRows_) {
        row += skippedRows_; // the text skips the kept body rows
    }
    if (!tableInRuns() || row < keptRows_ || static_cast<std::size_t>(tableRunOf(row, runsHeadRows_)) != runs_.size()) {
        return row;
    }
    // The next run, after the last: that one loses its space below, and the block after it
    // holds the new one.
    const int run = static_cast<int>(runs_.size());
    QTextTable* previous = runs_.back();
    if (previous == nullptr) {
        throw Mismatch{};
    }
    QTextTableFormat closed = previous->format();
    closed.setBottomMargin(0);
    previous->setFormat(closed);
    cursor = previous->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    cursor.setBlockFormat(holderFormat);
    // The run's outer border and its first cells' top borders lie over the last run's bottom
    // ones, so that the join draws the one line two rows of a single table have between them.
    QTextTableFormat runFormat = format;
    runFormat.setTopMargin(-2 * format.border());
    runs_.push_back(cursor.insertTable(runRows(run), previous->columns(), runFormat));
    table = runs_.back();
    lastTable_.runAnchors.push_back(table->firstPosition());
    return row;
}

QTextTableCell MarkdownStreamRuns::cellAt(const QTextTable* table, int row, int column) const
{
    if (table == nullptr || row < keptRows_) {
        return {};
    }
    if (!tableInRuns()) {
        return table->cellAt(row, column);
    }
    const std::size_t run = static_cast<std::size_t>(tableRunOf(row, runsHeadRows_));
    if (run >= runs_.size() || runs_[run] == nullptr) {
        return {};
    }
    return runs_[run]->cellAt(row - tableRunStart(static_cast<int>(run), runsHeadRows_), column);
}

void MarkdownStreamRuns::noteAfterTable(const QTextBlockFormat& blockFormat, const QTextCharFormat& charFormat)
{
    lastTable_.afterBlockFormat = blockFormat;
    lastTable_.afterCharFormat = charFormat;
}

void MarkdownStreamRuns::leaveTable()
{
    runs_.clear();
    runsHeadRows_ = -1;
    skippedRows_ = 0;
    keptRows_ = 0;
}

std::optional<MarkdownStreamRuns::ResumePoint> MarkdownStreamRuns::resumePoint() const
{
    if (topLevelBlocks_.empty()) {
        return std::nullopt;
    }
    const TopLevelBlockKind kind = topLevelBlocks_.back().kind;
    if (kind.isTable && lastTable_.rows - 1 > lastTable_.headRows) {
        // A table in runs resumes in the run of its last kept row.
        const int kept = lastTable_.rows - 1;
        const int run = lastTable_.inRuns ? tableRunOf(kept - 1, lastTable_.headRows) : 0;
        if (static_cast<std::size_t>(run) >= lastTable_.runAnchors.size()) {
            return std::nullopt;
        }
        MarkdownOpenBlockResume resume{Kind::table, kept, 0, lastTable_.runAnchors[static_cast<std::size_t>(run)]};
        resume.tableInRuns = lastTable_.inRuns;
        resume.runStartRow = lastTable_.inRuns ? tableRunStart(run, lastTable_.headRows) : 0;
        return ResumePoint{resume, 0, true, lastTable_.afterBlockFormat, lastTable_.afterCharFormat};
    }
    if (kind.isList) {
        const int skipped = skippedItems();
        for (std::size_t index = topItems_.size(); index-- > 0 && static_cast<int>(index) + skipped > 0;) {
            const TopItem& item = topItems_[index];
            if (!item.written) {
                break;
            }
            if (item.firstTextOffset && text_.find('\n', *item.firstTextOffset) != std::string_view::npos) {
                MarkdownOpenBlockResume resume{Kind::list, static_cast<int>(index) + skipped, 0, item.listAnchor};
                resume.itemTextOffset = *item.firstTextOffset;
                return ResumePoint{resume, item.documentPosition, item.startsInEmptyBlock, item.blockFormat,
                                   item.charFormat};
            }
        }
        return std::nullopt;
    }
    if (kind.isFencedCode && lastCode_.topLevel) {
        // The parser ends even an unfinished last line with a line end, and that line may
        // still turn into the closing fence, whose line end before it is then dropped: the
        // two last line ends are not final.
        std::size_t keptLineEnd = lastCode_.text.size();
        for (int lineEnds = 0; lineEnds < 3; ++lineEnds) {
            keptLineEnd = keptLineEnd == 0 ? std::string::npos : lastCode_.text.rfind('\n', keptLineEnd - 1);
            if (keptLineEnd == std::string::npos) {
                return std::nullopt;
            }
        }
        const std::size_t kept = keptLineEnd + 1;
        const int position = lastCode_.start + codeLength(std::string_view(lastCode_.text).substr(0, kept));
        return ResumePoint{
            {Kind::fence, 0, kept, lastCode_.start}, position, false, lastCode_.lineFormat, lastCode_.charFormat};
    }
    return std::nullopt;
}
