#include "Views/Markdown/MarkdownDocumentBuilder.h"

#include "Domain/HtmlCharacterReference.h"
#include "Views/Components/ContentDirectionLayout.h"
#include "Views/Markdown/MarkdownMathText.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <md4c.h>

#include <limits>
#include <optional>

namespace {

constexpr unsigned parserFlags = MD_DIALECT_GITHUB | MD_FLAG_LATEXMATHSPANS | MD_FLAG_NOHTML;
constexpr double headingScales[] = {1.5, 1.3, 1.15, 1.05, 1.0, 0.95};
// What a NUL in the text shows as, wherever it stands.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the line at `start` begins a list item, which could still join a list above it.
bool startsListItem(std::string_view text, std::size_t start)
{
    std::size_t index = start;
    if (index < text.size() && (text[index] == '-' || text[index] == '+' || text[index] == '*')) {
        ++index;
    } else {
        const std::size_t digits = index;
        while (index < text.size() && isDigit(text[index]) && index - digits < 10) {
            ++index;
        }
        if (index == digits || index >= text.size() || (text[index] != '.' && text[index] != ')')) {
            return false;
        }
        ++index;
    }
    return index >= text.size() || isBlank(text[index]) || text[index] == '\n';
}

std::size_t lineStartOf(std::string_view text, std::size_t offset)
{
    const std::size_t lineEnd = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    return lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
}

// Whether a line of `text` may start a link reference definition, which can change links
// anywhere: after its indentation and any quote or list marks, a "[" whose label closes with
// "]:" within the longest label. A "]:" elsewhere (a slice in code) defines nothing.
bool mayHoldReferenceDefinition(std::string_view text)
{
    constexpr std::size_t longestLabel = 999;
    std::size_t close = text.find("]:");
    for (std::size_t line = 0; close != std::string_view::npos && line < text.size();) {
        std::size_t lineEnd = text.find('\n', line);
        lineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        std::size_t index = line;
        while (index < lineEnd) {
            if (isBlank(text[index]) || text[index] == '>') {
                ++index;
            } else if (startsListItem(text, index)) {
                while (index < lineEnd && !isBlank(text[index])) {
                    ++index;
                }
            } else {
                break;
            }
        }
        if (index < lineEnd && text[index] == '[') {
            while (close != std::string_view::npos && close < index) {
                close = text.find("]:", close + 1);
            }
            if (close != std::string_view::npos && close - index <= longestLabel + 1) {
                return true;
            }
        }
        line = lineEnd + 1;
    }
    return false;
}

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
std::optional<std::size_t> settledLineStart(std::string_view text, std::size_t offset, TopLevelBlockKind kind)
{
    if (text.find('\n', offset) == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t start = lineStartOf(text, offset);
    if (kind.isFencedCode) {
        if (start == 0) {
            return std::nullopt;
        }
        start = lineStartOf(text, start - 1);
        if (text[start] != '`' && text[start] != '~') {
            return std::nullopt;
        }
    }
    if (start == 0 || isBlank(text[start]) || text[start] == '\n') {
        return std::nullopt;
    }
    if (startsListItem(text, start) && (!kind.isList || kind.followsList)) {
        return std::nullopt;
    }
    for (std::size_t index = lineStartOf(text, start - 1); index < start - 1; ++index) {
        if (!isBlank(text[index])) {
            return std::nullopt;
        }
    }
    return start;
}

QString attributeText(const MD_ATTRIBUTE& attribute)
{
    std::string text;
    for (int index = 0; attribute.substr_offsets[index] < attribute.size; ++index) {
        const std::string_view part(attribute.text + attribute.substr_offsets[index],
                                    attribute.substr_offsets[index + 1] - attribute.substr_offsets[index]);
        switch (attribute.substr_types[index]) {
        case MD_TEXT_ENTITY: text += decodeHtmlCharacterReference(part).value_or(std::string(part)); break;
        case MD_TEXT_NULLCHAR: text += replacementCharacter; break;
        default: text += part; break;
        }
    }
    return QString::fromStdString(text);
}

// A permissive autolink comes without its scheme.
QString linkTarget(QString href)
{
    if (href.startsWith("www.", Qt::CaseInsensitive)) {
        return "http://" + href;
    }
    if (!href.contains(':') && href.contains('@')) {
        return "mailto:" + href;
    }
    return href;
}

using OpenBlockResume = MarkdownDocumentBuilder::OpenBlockResume;

// How many document positions a stretch of code takes (each line end is a block's end).
int codeLength(std::string_view code)
{
    return static_cast<int>(QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())).size());
}

// A long table at the end of a text that is still growing is written as a run of tables of
// at most this many rows (the first with the head rows too), so that each update lays out
// only the last of them; the columns of all take their shares from the first run's text.
constexpr int tableRunRows = 4;

// Likewise, the items of a long top-level list go in lists of this many items (numbered
// ones, from the second run on, with their numbers written).
constexpr int listRunItems = 16;

int tableRunOf(int row, int headRows)
{
    return row < headRows + tableRunRows ? 0 : 1 + (row - headRows - tableRunRows) / tableRunRows;
}

int tableRunStart(int run, int headRows)
{
    return run == 0 ? 0 : headRows + run * tableRunRows;
}

// The text a table in runs is parsed again from: its head and delimiter lines, then its rows
// from the first body row not kept on (a table's rows are a line each), so that an update
// parses what it writes rather than the whole table. Empty when the lines are not there.
std::string tableTextFromRow(std::string_view text, std::size_t start, int firstRow, int headRows)
{
    std::size_t head = start;
    while (head < text.size()) { // the first line that is not blank
        const std::size_t lineEnd = text.find('\n', head);
        std::size_t index = head;
        while (index < text.size() && isBlank(text[index])) {
            ++index;
        }
        if (index < text.size() && text[index] != '\n') {
            break;
        }
        head = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    }
    std::size_t lineStart = head;
    std::size_t bodyStart = 0;
    // The head's lines and the delimiter line, then the body rows before `firstRow`.
    for (int line = 0; line < headRows + 1 + (firstRow - headRows); ++line) {
        const std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            return {};
        }
        lineStart = lineEnd + 1;
        if (line == headRows) {
            bodyStart = lineStart;
        }
    }
    std::string parsed(text.substr(head, bodyStart - head));
    parsed += text.substr(lineStart);
    return parsed;
}

// What a quick parse without writing tells of the top-level blocks of a text: how many
// there are, whether the last is a table, and the longest text of each of that table's
// columns over its first `measuredRows` rows (in characters, code counting wider).
struct TopLevelScan {
    int blocks = 0;
    bool lastIsTable = false;
    std::vector<std::size_t> columnLengths;
};

TopLevelScan scanTopLevelBlocks(std::string_view text, int measuredRows)
{
    struct State {
        TopLevelScan scan;
        int measuredRows = 0;
        int depth = 0;
        bool inTopLevelTable = false;
        int row = -1;
        int column = -1;
        std::size_t cellLength = 0;
    } state;
    state.measuredRows = measuredRows;
    MD_PARSER parser{};
    parser.flags = parserFlags;
    parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
        State& state = *static_cast<State*>(self);
        ++state.depth;
        if (state.depth == 2) {
            ++state.scan.blocks;
            state.scan.lastIsTable = type == MD_BLOCK_TABLE;
            state.inTopLevelTable = state.scan.lastIsTable;
            state.row = -1;
            state.scan.columnLengths.assign(
                state.inTopLevelTable ? static_cast<MD_BLOCK_TABLE_DETAIL*>(detail)->col_count : 0, 0);
        } else if (state.inTopLevelTable && type == MD_BLOCK_TR) {
            ++state.row;
            state.column = -1;
        } else if (state.inTopLevelTable && (type == MD_BLOCK_TH || type == MD_BLOCK_TD)) {
            ++state.column;
            state.cellLength = 0;
        }
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void*, void* self) {
        State& state = *static_cast<State*>(self);
        if (state.inTopLevelTable && (type == MD_BLOCK_TH || type == MD_BLOCK_TD) && state.row < state.measuredRows &&
            state.column >= 0 && static_cast<std::size_t>(state.column) < state.scan.columnLengths.size()) {
            std::size_t& longest = state.scan.columnLengths[static_cast<std::size_t>(state.column)];
            longest = std::max(longest, state.cellLength);
        }
        if (state.depth == 2) {
            state.inTopLevelTable = false;
        }
        --state.depth;
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR*, MD_SIZE size, void* self) {
        State& state = *static_cast<State*>(self);
        if (state.inTopLevelTable) {
            state.cellLength += type == MD_TEXT_CODE ? size * 4 / 3 : size; // code is set wider
        }
        return 0;
    };
    if (text.size() <= std::numeric_limits<MD_SIZE>::max()) {
        md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, &state);
    }
    return state.scan;
}

// The columns' shares of a table written in runs, from the longest text of each: bounded, so
// that one long cell takes no more than a fair share, and with room for the cells' padding and
// a few more digits than the first rows have.
QList<QTextLength> runColumnWidths(const std::vector<std::size_t>& columnLengths, int columns)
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

// One parse of a stretch of the text into the document, at the end of what is there.
class RenderPass {
public:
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
        OpenBlockResume resume;
        int documentPosition = 0;
        bool startsInEmptyBlock = false;
        QTextBlockFormat precedingBlockFormat;
        QTextCharFormat precedingCharFormat;
    };

    enum class Outcome { rendered, failed, resumeMismatch };

    RenderPass(QTextDocument& document, const MarkdownDocumentStyle& style, std::string_view text,
               std::size_t start, bool startsInEmptyBlock, bool isDocumentStart, bool textComplete,
               const OpenBlockResume& resume, const QTextBlockFormat& resumedBlockFormat,
               const QTextCharFormat& resumedCharFormat, bool textSkipsKeptRows = false)
        : document_(document), cursor_(&document), style_(style), direction_(style.direction), text_(text),
          start_(start), currentBlockIsEmpty_(startsInEmptyBlock), startsInEmptyBlock_(startsInEmptyBlock),
          firstLeafPending_(isDocumentStart), resume_(resume), resumedBlockFormat_(resumedBlockFormat),
          resumedCharFormat_(resumedCharFormat), textComplete_(textComplete), textSkipsKeptRows_(textSkipsKeptRows)
    {
        cursor_.movePosition(QTextCursor::End);
        QTextCharFormat base;
        base.setFont(style.font);
        base.setForeground(style.foreground);
        charFormats_.push_back(base);
        spacing_ = style.font.pixelSize() > 0 ? style.font.pixelSize() * 0.6 : QFontInfo(style.font).pixelSize() * 0.6;
        monospaceFamily_ = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }

    Outcome run()
    {
        const std::string_view tail = text_.substr(start_);
        if (tail.size() > std::numeric_limits<MD_SIZE>::max()) {
            return Outcome::failed;
        }
        MD_PARSER parser{};
        parser.flags = parserFlags;
        parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            return static_cast<RenderPass*>(self)->guarded([&](RenderPass& pass) { pass.enterBlock(type, detail); });
        };
        parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            return static_cast<RenderPass*>(self)->guarded([&](RenderPass& pass) { pass.leaveBlock(type, detail); });
        };
        parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
            return static_cast<RenderPass*>(self)->guarded([&](RenderPass& pass) { pass.enterSpan(type, detail); });
        };
        parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
            return static_cast<RenderPass*>(self)->guarded([&](RenderPass& pass) { pass.leaveSpan(type); });
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
            return static_cast<RenderPass*>(self)->guarded(
                [&](RenderPass& pass) { pass.addText(type, std::string_view(text, size)); });
        };
        const bool parsed = md_parse(tail.data(), static_cast<MD_SIZE>(tail.size()), &parser, this) == 0;
        if (resumeMismatch_ || (parsed && resume_.kind != OpenBlockResume::Kind::none && !resumedBlockSeen_)) {
            return Outcome::resumeMismatch;
        }
        return parsed ? Outcome::rendered : Outcome::failed;
    }

    const std::vector<TopLevelBlock>& topLevelBlocks() const { return topLevelBlocks_; }

    // Whether a table or list went in runs, to be written whole once the text is complete.
    bool wroteRuns() const { return wroteRuns_; }

    // Where the next pass may resume inside the last top-level block: after all but the last
    // row of a table, before the last item of a list whose first line is complete (the items
    // before it are finished then), or after all but the last complete line of fenced code.
    std::optional<ResumePoint> resumePoint() const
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
            OpenBlockResume resume{OpenBlockResume::Kind::table, kept, 0, lastTable_.runAnchors[static_cast<std::size_t>(run)]};
            resume.tableInRuns = lastTable_.inRuns;
            resume.runStartRow = lastTable_.inRuns ? tableRunStart(run, lastTable_.headRows) : 0;
            return ResumePoint{resume, 0, true, lastTable_.afterBlockFormat, lastTable_.afterCharFormat};
        }
        if (kind.isList) {
            for (std::size_t index = topItems_.size(); index-- > 1;) {
                const TopItem& item = topItems_[index];
                if (!item.written) {
                    break;
                }
                if (item.firstTextOffset && text_.find('\n', *item.firstTextOffset) != std::string_view::npos) {
                    return ResumePoint{{OpenBlockResume::Kind::list, static_cast<int>(index), 0, item.listAnchor},
                                       item.documentPosition, item.startsInEmptyBlock, item.blockFormat,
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
            return ResumePoint{{OpenBlockResume::Kind::fence, 0, kept, lastCode_.start}, position, false,
                               lastCode_.lineFormat, lastCode_.charFormat};
        }
        return std::nullopt;
    }

private:
    struct ListLevel {
        QTextListFormat format;
        QTextList* list = nullptr;
        std::optional<int> nextNumber; // numbers written as text
        char delimiter = '.';
    };

    struct ResumeMismatch {};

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

    template <typename Action>
    int guarded(Action action)
    {
        try {
            action(*this);
            return 0;
        } catch (...) {
            return -1;
        }
    }

    void enterBlock(MD_BLOCKTYPE type, void* detail)
    {
        ++depth_;
        bool resumesHere = false;
        if (depth_ == 2) { // the document's own block is depth 1
            if (!topLevelBlocks_.empty() && topLevelBlocks_.back().kind.isTable && lastTable_.inRuns) {
                // The table in runs is followed after all: it is written again as one.
                resumeMismatch_ = true;
                throw ResumeMismatch{};
            }
            TopLevelBlockKind kind;
            kind.isList = type == MD_BLOCK_UL || type == MD_BLOCK_OL;
            kind.isFencedCode = type == MD_BLOCK_CODE && static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->fence_char != 0;
            kind.isTable = type == MD_BLOCK_TABLE;
            kind.followsList = !topLevelBlocks_.empty() && topLevelBlocks_.back().kind.isList;
            resumesHere = topLevelBlocks_.empty() && resume_.kind != OpenBlockResume::Kind::none;
            topLevelBlocks_.push_back({cursor_.position(), currentBlockIsEmpty_, kind, cursor_.blockFormat(),
                                       cursor_.blockCharFormat(), std::nullopt, false, resumesHere});
            topLevelLeafPending_ = true;
            topItems_.clear();
            if (resumesHere) {
                enterResumedBlock(kind);
            }
        }
        if (depth_ == 3 && lists_.size() == 1 && type == MD_BLOCK_LI && quoteDepth_ == 0) {
            enterTopLevelItem();
        }
        switch (type) {
        case MD_BLOCK_DOC: break;
        case MD_BLOCK_QUOTE: {
            ++quoteDepth_;
            QTextCharFormat format = charFormats_.back();
            format.setForeground(style_.secondaryForeground);
            charFormats_.push_back(format);
            break;
        }
        case MD_BLOCK_UL:
        case MD_BLOCK_OL: {
            QTextListFormat format;
            ListLevel level;
            if (type == MD_BLOCK_OL) {
                const auto* list = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
                format.setStyle(QTextListFormat::ListDecimal);
                format.setNumberSuffix(QString(QChar(list->mark_delimiter)));
                // Qt 6.4 lists always count from 1: a list that starts elsewhere writes its numbers.
                if (list->start != 1) {
                    level.nextNumber = static_cast<int>(list->start);
                    level.delimiter = list->mark_delimiter;
                }
            } else {
                format.setStyle(lists_.size() % 2 == 0 ? QTextListFormat::ListDisc : QTextListFormat::ListCircle);
            }
            format.setIndent(indentLevel() + 1);
            level.format = format;
            if (lists_.empty()) {
                outerListIsTopLevel_ = depth_ == 2;
            }
            lists_.push_back(level);
            if (resumesHere) {
                listResumed_ = true;
                writes_ = resume_.keptUnits == 0;
            }
            break;
        }
        case MD_BLOCK_LI: {
            const auto* item = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
            itemPending_ = true;
            itemMarker_ = !item->is_task ? QTextBlockFormat::MarkerType::NoMarker
                          : item->task_mark == ' ' ? QTextBlockFormat::MarkerType::Unchecked
                                                   : QTextBlockFormat::MarkerType::Checked;
            blockOpen_ = false;
            break;
        }
        case MD_BLOCK_HR: {
            QTextBlockFormat format = blockFormat();
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
            startBlock(format);
            break;
        }
        case MD_BLOCK_H: {
            const unsigned level = std::min(6u, std::max(1u, static_cast<MD_BLOCK_H_DETAIL*>(detail)->level));
            QTextCharFormat format = charFormats_.back();
            QFont font = format.font();
            if (font.pixelSize() > 0) {
                font.setPixelSize(static_cast<int>(font.pixelSize() * headingScales[level - 1] + 0.5));
            } else {
                font.setPointSizeF(font.pointSizeF() * headingScales[level - 1]);
            }
            font.setWeight(QFont::DemiBold);
            format.setFont(font);
            charFormats_.push_back(format);
            QTextBlockFormat block = blockFormat();
            block.setHeadingLevel(static_cast<int>(level));
            startBlock(block);
            break;
        }
        case MD_BLOCK_CODE: {
            charFormats_.push_back(monospaced(charFormats_.back()));
            codeText_.clear();
            inCodeBlock_ = true;
            if (resumesHere) {
                // The block and its kept lines are there: the code goes on after them.
                codeLineFormat_ = resumedBlockFormat_;
                lastCode_ = {true, resume_.anchorPosition, {}, codeLineFormat_, resumedCharFormat_};
                blockOpen_ = true;
                break;
            }
            QTextBlockFormat block = blockFormat();
            block.setBackground(style_.codeBackground);
            block.setNonBreakableLines(false);
            codeLineFormat_ = block;
            codeLineFormat_.setTopMargin(0);
            startBlock(block);
            lastCode_ = {depth_ == 2, cursor_.position(), {}, codeLineFormat_, cursor_.blockCharFormat()};
            break;
        }
        case MD_BLOCK_HTML:
        case MD_BLOCK_P: startBlock(blockFormat()); break;
        case MD_BLOCK_TABLE: enterTable(*static_cast<MD_BLOCK_TABLE_DETAIL*>(detail)); break;
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY: break;
        case MD_BLOCK_TR:
            ++tableRow_;
            if (skippedRows_ > 0 && tableRow_ == tableHeadRows_) {
                tableRow_ += skippedRows_; // the text skips the kept body rows
            }
            tableColumn_ = -1;
            if (runsHeadRows_ >= 0 && tableRow_ >= keptRows_ &&
                static_cast<std::size_t>(tableRunOf(tableRow_, runsHeadRows_)) == runs_.size()) {
                startTableRun();
            }
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: enterCell(type, *static_cast<MD_BLOCK_TD_DETAIL*>(detail)); break;
        }
    }

    void leaveBlock(MD_BLOCKTYPE type, void*)
    {
        switch (type) {
        case MD_BLOCK_QUOTE:
            --quoteDepth_;
            charFormats_.pop_back();
            blockOpen_ = false;
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            if (!writes_ && depth_ == 2) { // the list ended before its kept items did
                resumeMismatch_ = true;
                throw ResumeMismatch{};
            }
            lists_.pop_back();
            blockOpen_ = false;
            break;
        case MD_BLOCK_LI:
            itemPending_ = false;
            blockOpen_ = false;
            break;
        case MD_BLOCK_H:
            charFormats_.pop_back();
            blockOpen_ = false;
            break;
        case MD_BLOCK_CODE: {
            std::string_view code = codeText_;
            if (depth_ == 2 && topLevelBlocks_.back().resumed) {
                if (resume_.keptCodeBytes > code.size()) {
                    resumeMismatch_ = true;
                    throw ResumeMismatch{};
                }
                code.remove_prefix(resume_.keptCodeBytes);
            }
            if (writes_) {
                insertCodeLines(code);
            }
            if (lastCode_.topLevel && depth_ == 2) {
                lastCode_.text = codeText_;
            }
            charFormats_.pop_back();
            inCodeBlock_ = false;
            blockOpen_ = false;
            break;
        }
        case MD_BLOCK_HR:
        case MD_BLOCK_HTML:
        case MD_BLOCK_P: blockOpen_ = false; break;
        case MD_BLOCK_TABLE: leaveTable(); break;
        case MD_BLOCK_TH: charFormats_.pop_back(); [[fallthrough]];
        case MD_BLOCK_TD: blockOpen_ = false; break;
        default: break;
        }
        --depth_;
    }

    void enterSpan(MD_SPANTYPE type, void* detail)
    {
        QTextCharFormat format = charFormats_.back();
        // Text already in the document (a kept row or item) needs no formats of its own.
        const bool shown = writes_ && (!inTable_ || cellValid_);
        if (!shown && type != MD_SPAN_LATEXMATH && type != MD_SPAN_LATEXMATH_DISPLAY) {
            charFormats_.push_back(format);
            return;
        }
        switch (type) {
        case MD_SPAN_EM: format.setFontItalic(true); break;
        case MD_SPAN_STRONG: format.setFontWeight(QFont::Bold); break;
        case MD_SPAN_DEL: format.setFontStrikeOut(true); break;
        case MD_SPAN_U: format.setFontUnderline(true); break;
        case MD_SPAN_CODE:
            format = monospaced(format);
            format.setBackground(style_.codeBackground);
            break;
        case MD_SPAN_A: {
            const QString href = linkTarget(attributeText(static_cast<MD_SPAN_A_DETAIL*>(detail)->href));
            format.setAnchor(true);
            format.setAnchorHref(href);
            format.setForeground(style_.linkForeground);
            format.setFontUnderline(true);
            break;
        }
        case MD_SPAN_IMG:
            // Nothing is loaded: an image shows its description.
            format.setFontItalic(true);
            format.setForeground(style_.secondaryForeground);
            break;
        case MD_SPAN_LATEXMATH:
        case MD_SPAN_LATEXMATH_DISPLAY:
            mathText_.clear();
            mathEnd_.reset();
            inMath_ = true;
            break;
        case MD_SPAN_WIKILINK: break;
        }
        charFormats_.push_back(format);
    }

    void leaveSpan(MD_SPANTYPE type)
    {
        charFormats_.pop_back();
        if (type == MD_SPAN_LATEXMATH || type == MD_SPAN_LATEXMATH_DISPLAY) {
            inMath_ = false;
            const bool display = type == MD_SPAN_LATEXMATH_DISPLAY;
            if (display || mathFollowsDollarRules()) {
                QTextCharFormat format = charFormats_.back();
                QFont font = format.font();
                font.setFamilies({"DejaVu Serif", "serif"});
                font.setItalic(true);
                format.setFont(font);
                insertText(QString::fromStdString(MarkdownMathText::unicode(mathText_)), format);
            } else {
                insertText(QString::fromStdString("$" + mathText_ + "$"), charFormats_.back());
            }
        }
    }

    // A `$` opens only before a non-space; it closes only after a non-space and not before a digit.
    bool mathFollowsDollarRules() const
    {
        if (mathText_.empty() || isBlank(mathText_.front()) || mathText_.front() == '\n' || isBlank(mathText_.back()) ||
            mathText_.back() == '\n') {
            return false;
        }
        if (mathEnd_ && *mathEnd_ + 1 < text_.size() && text_[*mathEnd_] == '$' && isDigit(text_[*mathEnd_ + 1])) {
            return false;
        }
        return true;
    }

    void addText(MD_TEXTTYPE type, std::string_view text)
    {
        noteText(text);
        if (!topItems_.empty() && !topItems_.back().firstTextOffset && text.data() >= text_.data() &&
            text.data() < text_.data() + text_.size()) {
            topItems_.back().firstTextOffset = static_cast<std::size_t>(text.data() - text_.data());
        }
        if (inMath_ && text.data() >= text_.data() && text.data() + text.size() <= text_.data() + text_.size()) {
            mathEnd_ = static_cast<std::size_t>(text.data() - text_.data()) + text.size();
        }
        if (inTable_ && !cellValid_ && !inMath_) {
            return; // a kept row's cell, already in the document
        }
        // A NUL shows as the replacement character; the parser hands code and math over with theirs.
        std::string replaced;
        if (type == MD_TEXT_NULLCHAR) {
            text = replacementCharacter;
        } else if (text.find('\0') != std::string_view::npos) {
            for (const char c : text) {
                replaced += c == '\0' ? replacementCharacter : std::string_view(&c, 1);
            }
            text = replaced;
        }
        if (inMath_) {
            mathText_ += type == MD_TEXT_SOFTBR ? std::string_view(" ") : text;
            return;
        }
        if (inCodeBlock_) {
            codeText_ += text;
            return;
        }
        switch (type) {
        case MD_TEXT_NORMAL:
        case MD_TEXT_CODE:
        case MD_TEXT_HTML:
        case MD_TEXT_LATEXMATH:
        case MD_TEXT_NULLCHAR: insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), charFormats_.back()); break;
        case MD_TEXT_BR: insertText(QString(QChar::LineSeparator), charFormats_.back()); break;
        case MD_TEXT_SOFTBR: insertText(" ", charFormats_.back()); break;
        case MD_TEXT_ENTITY:
            insertText(QString::fromStdString(decodeHtmlCharacterReference(text).value_or(std::string(text))),
                       charFormats_.back());
            break;
        }
    }

    // Code goes in a block a line, so that a growing block lays out only its last lines; the
    // lines after the first have no space above them. The last line end is dropped.
    void insertCodeLines(std::string_view code)
    {
        QString text = QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
        if (text.endsWith('\n')) {
            text.chop(1);
        }
        const QStringList lines = text.split('\n');
        for (qsizetype index = 0; index < lines.size(); ++index) {
            if (index > 0) {
                cursor_.insertBlock(codeLineFormat_, charFormats_.back());
            }
            if (!lines[index].isEmpty()) {
                cursor_.insertText(lines[index], charFormats_.back());
            }
        }
    }

    // Remembers where the current top-level block's first text lies in the whole text.
    void noteText(std::string_view text)
    {
        if (topLevelBlocks_.empty() || topLevelBlocks_.back().sawText) {
            return;
        }
        TopLevelBlock& block = topLevelBlocks_.back();
        block.sawText = true;
        if (text.data() >= text_.data() && text.data() < text_.data() + text_.size()) {
            block.firstTextOffset = static_cast<std::size_t>(text.data() - text_.data());
        }
    }

    void insertText(const QString& text, const QTextCharFormat& format)
    {
        if (inTable_ && !cellValid_) {
            return;
        }
        if (!blockOpen_) {
            startBlock(blockFormat());
        }
        if (writes_) {
            cursor_.insertText(text, format);
        }
    }

    // The first top-level block of a resumed pass: check it is the block the resume was made
    // for; what it wrote before counts as written.
    void enterResumedBlock(TopLevelBlockKind kind)
    {
        const bool matches = resume_.kind == OpenBlockResume::Kind::table  ? kind.isTable
                             : resume_.kind == OpenBlockResume::Kind::list ? kind.isList
                                                                           : kind.isFencedCode;
        if (!matches) {
            resumeMismatch_ = true;
            throw ResumeMismatch{};
        }
        resumedBlockSeen_ = true;
        firstLeafPending_ = false;
        topLevelLeafPending_ = false;
    }

    // An item of a top-level list: where it starts, and in a resumed list, whether it is kept.
    void enterTopLevelItem()
    {
        const int index = static_cast<int>(topItems_.size());
        const bool startsRun = !textComplete_ && outerListIsTopLevel_ && index > 0 && index % listRunItems == 0;
        if (startsRun) {
            ListLevel& level = lists_.back();
            level.list = nullptr;
            if (level.format.style() == QTextListFormat::ListDecimal && !level.nextNumber) {
                level.nextNumber = index + 1;
                level.delimiter = level.format.numberSuffix().isEmpty() ? '.' : level.format.numberSuffix()[0].toLatin1();
            }
            wroteRuns_ = true;
        }
        if (listResumed_ && index == resume_.keptUnits) {
            // The first item not kept: writing goes on after the kept ones.
            writes_ = true;
            ListLevel& level = lists_.back();
            if (!level.nextNumber && !startsRun) {
                QTextCursor anchor(&document_);
                anchor.setPosition(resume_.anchorPosition);
                level.list = anchor.block().textList();
                if (level.list == nullptr) {
                    resumeMismatch_ = true;
                    throw ResumeMismatch{};
                }
            }
            currentBlockIsEmpty_ = startsInEmptyBlock_;
            topListAnchor_ = resume_.anchorPosition;
        }
        if (writes_) {
            // A new run's list is made with its first item: it is its own anchor.
            const int anchor = startsRun ? -1 : topListAnchor_;
            topItems_.push_back({true, anchor, cursor_.position(), currentBlockIsEmpty_, cursor_.blockFormat(),
                                 cursor_.blockCharFormat(), std::nullopt});
        } else {
            topItems_.push_back({});
        }
    }

    int indentLevel() const { return quoteDepth_ + static_cast<int>(lists_.size()); }

    QTextBlockFormat blockFormat() const
    {
        QTextBlockFormat format;
        ContentDirectionLayout(direction_).apply(format);
        format.setIndent(indentLevel());
        return format;
    }

    QTextCharFormat monospaced(QTextCharFormat format) const
    {
        QFont font = format.font();
        font.setFamilies({monospaceFamily_});
        font.setFixedPitch(true);
        format.setFont(font);
        return format;
    }

    // Starts the block of a leaf (paragraph, heading, code, rule, a tight list item's text),
    // in the empty block the cursor stands in when there is one.
    void startBlock(QTextBlockFormat format)
    {
        const bool startsItem = itemPending_ && !lists_.empty();
        if (startsItem) {
            format.setIndent(0);
            format.setMarker(itemMarker_);
        }
        if (inTable_) {
            format.setTopMargin(0);
        } else if (firstLeafPending_) {
            format.setTopMargin(0);
        } else if (topLevelLeafPending_ || lists_.empty()) {
            format.setTopMargin(spacing_ * (format.headingLevel() > 0 ? 1.6 : 1.0));
        } else {
            format.setTopMargin(2);
        }
        firstLeafPending_ = false;
        topLevelLeafPending_ = false;
        if (!writes_) {
            // A kept item: only what later items count on.
            if (startsItem && lists_.back().nextNumber) {
                ++*lists_.back().nextNumber;
            }
            if (startsItem) {
                itemPending_ = false;
            }
            blockOpen_ = true;
            return;
        }
        if (currentBlockIsEmpty_) {
            cursor_.setBlockFormat(format);
            cursor_.setBlockCharFormat(charFormats_.back());
            currentBlockIsEmpty_ = false;
        } else {
            cursor_.insertBlock(format, charFormats_.back());
        }
        if (startsItem && lists_.back().nextNumber) {
            ListLevel& level = lists_.back();
            cursor_.setBlockFormat([&] {
                QTextBlockFormat numbered = cursor_.blockFormat();
                numbered.setIndent(level.format.indent());
                return numbered;
            }());
            cursor_.insertText(QString::number(*level.nextNumber) + QChar(level.delimiter) + QChar(' '),
                               charFormats_.back());
            ++*level.nextNumber;
            itemPending_ = false;
        } else if (startsItem) {
            ListLevel& level = lists_.back();
            if (level.list == nullptr) {
                level.list = cursor_.createList(level.format);
                if (lists_.size() == 1 && outerListIsTopLevel_) {
                    topListAnchor_ = cursor_.block().position();
                }
            } else {
                level.list->add(cursor_.block());
            }
            itemPending_ = false;
        }
        blockOpen_ = true;
    }

    void enterTable(const MD_BLOCK_TABLE_DETAIL& detail)
    {
        const int headRows = static_cast<int>(detail.head_row_count);
        const bool topLevel = depth_ == 2;
        skippedRows_ = topLevel && textSkipsKeptRows_ && topLevelBlocks_.back().resumed
                           ? std::max(0, resume_.keptUnits - headRows)
                           : 0;
        tableHeadRows_ = headRows;
        const int rows = std::max(1, static_cast<int>(detail.head_row_count + detail.body_row_count) + skippedRows_);
        const int columns = std::max(1, static_cast<int>(detail.col_count));
        // Only the last block of a text that is still growing can be long and open at once. A
        // table resumed in runs stays in runs until a block follows it (see enterBlock).
        const bool resumesRuns =
            topLevel && topLevelBlocks_.back().resumed && resume_.tableInRuns && !textComplete_;
        std::optional<TopLevelScan> scan;
        if (!resumesRuns && topLevel && !textComplete_ && rows > headRows + tableRunRows) {
            scan = scanTopLevelBlocks(text_.substr(start_), headRows + tableRunRows);
            if (!scan->lastIsTable || scan->blocks != static_cast<int>(topLevelBlocks_.size())) {
                scan.reset();
            }
        }
        const bool inRuns = resumesRuns || scan.has_value();
        if (topLevel) {
            lastTable_ = {rows, headRows, inRuns, {}, {}, {}};
        }
        inTable_ = true;
        tableRow_ = -1;
        tableColumn_ = -1;
        cellValid_ = false;
        keptRows_ = 0;
        runs_.clear();
        runsHeadRows_ = -1;
        tableRows_ = rows;
        if (!writes_) {
            table_ = nullptr;
            return;
        }
        tableFormat_ = QTextTableFormat();
        tableFormat_.setCellPadding(4);
        tableFormat_.setCellSpacing(0);
        // Collapsed borders make Qt lay a table out again at a much higher cost on every change.
        tableFormat_.setBorder(1);
        tableFormat_.setBorderBrush(style_.secondaryForeground);
        tableFormat_.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tableFormat_.setTopMargin(firstLeafPending_ ? 0 : spacing_);
        tableFormat_.setBottomMargin(spacing_); // the block after a table keeps no top margin of its own
        tableFormat_.setLayoutDirection(ContentDirectionLayout(direction_).layoutDirection());
        tableFormat_.setAlignment(ContentDirectionLayout(direction_).alignment());
        if (inRuns) {
            if (scan) {
                tableFormat_.setColumnWidthConstraints(runColumnWidths(scan->columnLengths, columns));
            }
            runsHeadRows_ = headRows;
            wroteRuns_ = true;
        }
        if (topLevel && topLevelBlocks_.back().resumed) {
            resumeTable(rows, columns);
            return;
        }
        firstLeafPending_ = false;
        topLevelLeafPending_ = false;
        // A table stands after a block of its own; that one takes no room.
        if (currentBlockIsEmpty_) {
            cursor_.setBlockFormat(tableHolderFormat());
            currentBlockIsEmpty_ = false;
        } else {
            cursor_.insertBlock(tableHolderFormat(), charFormats_.back());
        }
        if (runsHeadRows_ >= 0) {
            runs_.push_back(cursor_.insertTable(runRows(0), columns, tableFormat_));
            table_ = runs_.back();
        } else {
            table_ = cursor_.insertTable(rows, columns, tableFormat_);
        }
        if (topLevel) {
            lastTable_.runAnchors.push_back(table_->firstPosition());
        }
    }

    QTextBlockFormat tableHolderFormat() const
    {
        QTextBlockFormat holder = blockFormat();
        holder.setLineHeight(0, QTextBlockFormat::FixedHeight);
        holder.setTopMargin(0);
        return holder;
    }

    // Rows of a table in runs that go in its run `run`.
    int runRows(int run) const
    {
        const int start = tableRunStart(run, runsHeadRows_);
        return std::min(tableRows_, tableRunStart(run + 1, runsHeadRows_)) - start;
    }

    // The head and the kept rows are there: rows are added for the rest, in the table (or the
    // run) the resume was made in.
    void resumeTable(int rows, int columns)
    {
        const bool inRuns = runsHeadRows_ >= 0;
        const int run = inRuns ? tableRunOf(resume_.runStartRow, runsHeadRows_) : 0;
        QTextCursor anchor(&document_);
        anchor.setPosition(resume_.anchorPosition);
        table_ = anchor.currentTable();
        const int keptInTable = resume_.keptUnits - resume_.runStartRow;
        // A table in runs keeps its rows not kept, emptied.
        const bool rowsMatch = inRuns ? table_ != nullptr && table_->rows() >= keptInTable &&
                                            table_->rows() <= runRows(run)
                                      : table_ != nullptr && table_->rows() == keptInTable;
        if (inRuns != resume_.tableInRuns || !rowsMatch ||
            rows < resume_.keptUnits || table_->columns() != columns ||
            (inRuns && tableRunStart(run, runsHeadRows_) != resume_.runStartRow)) {
            resumeMismatch_ = true;
            throw ResumeMismatch{};
        }
        if (inRuns) {
            tableFormat_.setColumnWidthConstraints(table_->format().columnWidthConstraints());
        }
        const int wanted = inRuns ? runRows(run) : rows;
        if (wanted > table_->rows()) {
            table_->appendRows(wanted - table_->rows());
        }
        keptRows_ = resume_.keptUnits;
        if (inRuns) {
            runs_.assign(static_cast<std::size_t>(run), nullptr);
            runs_.push_back(table_);
            lastTable_.runAnchors.assign(static_cast<std::size_t>(run), 0);
        }
        lastTable_.runAnchors.push_back(resume_.anchorPosition);
    }

    // The next run of a table in runs, after the last: that one loses its space below, and
    // the block after it holds the new one.
    void startTableRun()
    {
        const int run = static_cast<int>(runs_.size());
        QTextTable* previous = runs_.back();
        if (previous == nullptr) {
            resumeMismatch_ = true;
            throw ResumeMismatch{};
        }
        QTextTableFormat closed = previous->format();
        closed.setBottomMargin(0);
        previous->setFormat(closed);
        cursor_ = previous->lastCursorPosition();
        cursor_.movePosition(QTextCursor::NextBlock);
        cursor_.setBlockFormat(tableHolderFormat());
        QTextTableFormat format = tableFormat_;
        format.setTopMargin(0);
        runs_.push_back(cursor_.insertTable(runRows(run), previous->columns(), format));
        table_ = runs_.back();
        lastTable_.runAnchors.push_back(table_->firstPosition());
    }

    QTextTableCell cellAt(int row, int column) const
    {
        if (table_ == nullptr || row < keptRows_) {
            return {};
        }
        if (runsHeadRows_ < 0) {
            return table_->cellAt(row, column);
        }
        const std::size_t run = static_cast<std::size_t>(tableRunOf(row, runsHeadRows_));
        if (run >= runs_.size() || runs_[run] == nullptr) {
            return {};
        }
        return runs_[run]->cellAt(row - tableRunStart(static_cast<int>(run), runsHeadRows_), column);
    }

    void enterCell(MD_BLOCKTYPE type, const MD_BLOCK_TD_DETAIL& detail)
    {
        ++tableColumn_;
        QTextCharFormat format = charFormats_.back();
        if (type == MD_BLOCK_TH) {
            format.setFontWeight(QFont::DemiBold);
            charFormats_.push_back(format);
        }
        const QTextTableCell cell = cellAt(tableRow_, tableColumn_);
        cellValid_ = cell.isValid();
        if (!cellValid_) {
            blockOpen_ = true; // nothing of this cell is shown
            return;
        }
        cursor_ = cell.firstCursorPosition();
        QTextBlockFormat block = blockFormat();
        switch (detail.align) {
        case MD_ALIGN_CENTER: block.setAlignment(Qt::AlignHCenter); break;
        case MD_ALIGN_LEFT: block.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
        case MD_ALIGN_RIGHT: block.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
        case MD_ALIGN_DEFAULT: break;
        }
        block.setTopMargin(0);
        cursor_.setBlockFormat(block);
        cursor_.setBlockCharFormat(charFormats_.back());
        blockOpen_ = true;
    }

    void leaveTable()
    {
        if (table_ != nullptr) {
            cursor_ = table_->lastCursorPosition();
            cursor_.movePosition(QTextCursor::NextBlock);
            if (depth_ == 2) {
                lastTable_.afterBlockFormat = cursor_.blockFormat();
                lastTable_.afterCharFormat = cursor_.blockCharFormat();
            }
        }
        table_ = nullptr;
        runs_.clear();
        runsHeadRows_ = -1;
        skippedRows_ = 0;
        keptRows_ = 0;
        inTable_ = false;
        cellValid_ = false;
        currentBlockIsEmpty_ = true;
        blockOpen_ = false;
    }

    QTextDocument& document_;
    QTextCursor cursor_;
    const MarkdownDocumentStyle& style_;
    ContentWritingDirection direction_;
    std::string_view text_;
    std::size_t start_;
    bool currentBlockIsEmpty_;
    bool startsInEmptyBlock_;
    bool firstLeafPending_;
    OpenBlockResume resume_;
    QTextBlockFormat resumedBlockFormat_;
    QTextCharFormat resumedCharFormat_;
    bool resumedBlockSeen_ = false;
    bool resumeMismatch_ = false;
    bool listResumed_ = false;
    bool writes_ = true; // false while the parse goes over a resumed list's kept items
    int keptRows_ = 0;
    TableRecord lastTable_;
    bool textComplete_;
    bool textSkipsKeptRows_; // a table resumed in runs: its kept body rows are not in the text
    int skippedRows_ = 0;
    int tableHeadRows_ = 0;
    bool wroteRuns_ = false;
    std::vector<TopItem> topItems_;
    int topListAnchor_ = 0;
    bool outerListIsTopLevel_ = false;
    CodeRecord lastCode_;
    bool topLevelLeafPending_ = false;
    double spacing_ = 8;
    QString monospaceFamily_;
    int depth_ = 0;
    int quoteDepth_ = 0;
    std::vector<ListLevel> lists_;
    bool itemPending_ = false;
    QTextBlockFormat::MarkerType itemMarker_ = QTextBlockFormat::MarkerType::NoMarker;
    bool blockOpen_ = false;
    std::vector<QTextCharFormat> charFormats_;
    bool inCodeBlock_ = false;
    QTextBlockFormat codeLineFormat_;
    std::string codeText_;
    bool inMath_ = false;
    std::string mathText_;
    std::optional<std::size_t> mathEnd_;
    QTextTable* table_ = nullptr; // the one being written: a whole table, or the last run so far
    QTextTableFormat tableFormat_;
    std::vector<QTextTable*> runs_; // of a table in runs; null for runs before a resumed one
    int runsHeadRows_ = -1; // of a table in runs; -1 for a whole table
    int tableRows_ = 0;
    bool inTable_ = false;
    bool cellValid_ = false;
    int tableRow_ = -1;
    int tableColumn_ = -1;
    std::vector<TopLevelBlock> topLevelBlocks_;
};

} // namespace

MarkdownDocumentBuilder::MarkdownDocumentBuilder(QTextDocument& document) : document_(document)
{
    style_.font = document.defaultFont();
}

void MarkdownDocumentBuilder::setStyle(const MarkdownDocumentStyle& style)
{
    if (style == style_) {
        return;
    }
    style_ = style;
    const std::string markdown = std::move(markdown_);
    markdown_.clear();
    segments_.clear();
    setMarkdown(markdown);
}

void MarkdownDocumentBuilder::setTextComplete(bool complete)
{
    if (complete == textComplete_) {
        return;
    }
    textComplete_ = complete;
    // A long table or list was written in runs: it is written whole now.
    if (hasRuns_ || (!complete && !markdown_.empty())) {
        const std::string markdown = std::move(markdown_);
        markdown_.clear();
        segments_.clear();
        setMarkdown(markdown);
    }
}

void MarkdownDocumentBuilder::setMarkdown(std::string_view markdown)
{
    const bool extends = !segments_.empty() && markdown.size() >= markdown_.size() &&
                         markdown.substr(0, markdown_.size()) == markdown_;
    if (extends && markdown.size() == markdown_.size()) {
        return;
    }
    // A reference definition anywhere may change links anywhere: such a text is parsed whole.
    const bool settles = !mayHoldReferenceDefinition(markdown);
    markdown_.assign(markdown);
    if (!extends || !settles) {
        segments_.assign(1, Segment{});
    }
    renderFromLastSegment(settles);
}

void MarkdownDocumentBuilder::renderFromLastSegment(bool settles)
{
    const Segment segment = segments_.back();
    lastParseStart_ = segment.sourceStart;
    QTextCursor cursor(&document_);
    cursor.beginEditBlock();
    if (segments_.size() == 1) {
        document_.clear();
        document_.setDefaultFont(style_.font);
        QTextOption option = document_.defaultTextOption();
        const ContentDirectionLayout direction(style_.direction);
        option.setTextDirection(direction.layoutDirection());
        option.setAlignment(direction.alignment());
        document_.setDefaultTextOption(option);
    } else if (segment.resume.kind == OpenBlockResume::Kind::table) {
        // The table keeps its head and kept rows; the rest of it and all after it go.
        cursor.setPosition(segment.resume.anchorPosition);
        QTextTable* table = cursor.currentTable();
        const int kept = segment.resume.keptUnits - segment.resume.runStartRow;
        if (table == nullptr || table->rows() < kept) {
            cursor.endEditBlock();
            segments_.assign(1, Segment{});
            renderFromLastSegment(settles);
            return;
        }
        if (table->rows() > kept && segment.resume.tableInRuns) {
            // Rows not kept are emptied, not removed: removing a row makes Qt scan every frame
            // of the document again.
            for (int row = kept; row < table->rows(); ++row) {
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(row, column);
                    QTextCursor contents = cell.firstCursorPosition();
                    contents.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                    contents.removeSelectedText();
                }
            }
        } else if (table->rows() > kept) {
            table->removeRows(kept, table->rows() - kept);
        }
        QTextCursor afterTable = table->lastCursorPosition();
        afterTable.movePosition(QTextCursor::NextBlock);
        cursor.setPosition(afterTable.position());
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(segment.precedingBlockFormat);
        cursor.setBlockCharFormat(segment.precedingCharFormat);
    } else {
        cursor.setPosition(segment.documentPosition);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (!segment.startsInEmptyBlock) {
            cursor.setBlockFormat(segment.precedingBlockFormat);
            cursor.setBlockCharFormat(segment.precedingCharFormat);
        }
    }
    // A table in runs is parsed from its head and the rows it has not kept.
    std::string tableText;
    if (segment.resume.kind == OpenBlockResume::Kind::table && segment.resume.tableInRuns) {
        tableText = tableTextFromRow(markdown_, segment.sourceStart, segment.resume.keptUnits, 1);
    }
    RenderPass pass(document_, style_, tableText.empty() ? std::string_view(markdown_) : std::string_view(tableText),
                    tableText.empty() ? segment.sourceStart : 0, segment.startsInEmptyBlock, segments_.size() == 1,
                    textComplete_, segment.resume, segment.precedingBlockFormat, segment.precedingCharFormat,
                    !tableText.empty());
    const RenderPass::Outcome outcome = pass.run();
    hasRuns_ = (segments_.size() > 1 && hasRuns_) || pass.wroteRuns();
    if (outcome == RenderPass::Outcome::resumeMismatch) {
        // Not the block the resume was made for: everything again.
        cursor.endEditBlock();
        segments_.assign(1, Segment{});
        renderFromLastSegment(settles);
        return;
    }
    if (outcome == RenderPass::Outcome::failed) {
        // The parser gave up (out of memory, or a text longer than it takes): the whole text
        // shows as written, and the next text is rendered from the start.
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat());
        QString written = QString::fromUtf8(markdown_.data(), static_cast<qsizetype>(markdown_.size()));
        written.replace(QChar(0), QChar::ReplacementCharacter);
        cursor.insertText(written);
        segments_.assign(1, Segment{});
    } else if (settles) {
        if (segments_.back().resume.kind != OpenBlockResume::Kind::none) {
            segments_.pop_back();
        }
        // The last block may be resumed when it is the first the parse from the last run meets.
        const std::vector<RenderPass::TopLevelBlock>& blocks = pass.topLevelBlocks();
        std::size_t firstBlockOfLastRun = 0;
        for (std::size_t index = 0; index < blocks.size(); ++index) {
            const RenderPass::TopLevelBlock& block = blocks[index];
            if (!block.firstTextOffset || block.resumed) {
                continue;
            }
            const std::optional<std::size_t> start = settledLineStart(markdown_, *block.firstTextOffset, block.kind);
            if (start && *start > segments_.back().sourceStart) {
                segments_.push_back({*start, block.documentPosition, block.startsInEmptyBlock,
                                     block.precedingBlockFormat, block.precedingCharFormat, {}});
                firstBlockOfLastRun = index;
            }
        }
        if (!blocks.empty() && firstBlockOfLastRun == blocks.size() - 1) {
            if (const std::optional<RenderPass::ResumePoint> point = pass.resumePoint()) {
                segments_.push_back({segments_.back().sourceStart, point->documentPosition, point->startsInEmptyBlock,
                                     point->precedingBlockFormat, point->precedingCharFormat, point->resume});
            }
        }
    }
    cursor.endEditBlock();
}
