#include "Views/Markdown/MarkdownDocumentBuilder.h"

#include "Views/Components/ContentDirectionLayout.h"
#include "Views/Markdown/MarkdownRenderPass.h"
#include "Views/Markdown/MarkdownTextScan.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cmath>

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
    const bool extends =
        !segments_.empty() && markdown.size() >= markdown_.size() && markdown.substr(0, markdown_.size()) == markdown_;
    if (extends && markdown.size() == markdown_.size()) {
        return;
    }
    // A reference definition anywhere may change links anywhere: such a text is parsed whole.
    const bool settles = !MarkdownTextScan::mayHoldReferenceDefinition(markdown);
    markdown_.assign(markdown);
    if (!extends || !settles) {
        segments_.assign(1, Segment{});
    }
    renderFromLastSegment(settles);
}

void MarkdownDocumentBuilder::renderFromLastSegment(bool settles)
{
    const Segment segment = segments_.back();
    // A bulleted list is parsed from the first item it does not keep.
    std::optional<std::size_t> itemStart;
    if (segment.resume.kind == OpenBlockResume::Kind::list) {
        itemStart =
            MarkdownTextScan::bulletItemLineStart(markdown_, segment.sourceStart, segment.resume.itemTextOffset);
    }
    lastParseStart_ = itemStart.value_or(segment.sourceStart);
    QTextCursor cursor(&document_);
    cursor.beginEditBlock();
    if (!rewindTo(segment, cursor)) {
        cursor.endEditBlock();
        segments_.assign(1, Segment{});
        renderFromLastSegment(settles);
        return;
    }
    // A table in runs is parsed from its head and the rows it has not kept.
    std::string tableText;
    if (segment.resume.kind == OpenBlockResume::Kind::table && segment.resume.tableInRuns) {
        tableText = MarkdownTextScan::tableTextFromRow(markdown_, segment.sourceStart, segment.resume.keptUnits, 1);
    }
    MarkdownRenderPass pass(document_, style_,
                            tableText.empty() ? std::string_view(markdown_) : std::string_view(tableText),
                            tableText.empty() ? lastParseStart_ : 0, segment.startsInEmptyBlock, segments_.size() == 1,
                            textComplete_, segment.resume, segment.precedingBlockFormat, segment.precedingCharFormat,
                            !tableText.empty() || itemStart.has_value());
    const MarkdownRenderPass::Outcome outcome = pass.run();
    hasRuns_ = (segments_.size() > 1 && hasRuns_) || pass.runs().wroteRuns();
    listNumberRoom_ = std::max(segments_.size() > 1 ? listNumberRoom_ : 0.0, pass.widestListNumberRoom());
    if (outcome == MarkdownRenderPass::Outcome::resumeMismatch) {
        // Not the block the resume was made for: everything again.
        cursor.endEditBlock();
        segments_.assign(1, Segment{});
        renderFromLastSegment(settles);
        return;
    }
    if (outcome == MarkdownRenderPass::Outcome::failed) {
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
        keepSegmentsOf(pass.runs());
    }
    cursor.endEditBlock();
    // Every level indents alike, by enough for the widest number; Qt lays the whole document out
    // again when this changes, which a list does at its 10th and 100th item.
    const double indentWidth = std::max(style_.indentWidth, std::ceil(listNumberRoom_));
    if (document_.indentWidth() != indentWidth) {
        document_.setIndentWidth(indentWidth);
    }
}

bool MarkdownDocumentBuilder::rewindTo(const Segment& segment, QTextCursor& cursor)
{
    if (segments_.size() == 1) {
        document_.clear();
        document_.setDefaultFont(style_.font);
        QTextOption option = document_.defaultTextOption();
        const ContentDirectionLayout direction(style_.direction);
        option.setTextDirection(direction.layoutDirection());
        option.setAlignment(direction.alignment());
        document_.setDefaultTextOption(option);
        return true;
    }
    if (segment.resume.kind != OpenBlockResume::Kind::table) {
        cursor.setPosition(segment.documentPosition);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (!segment.startsInEmptyBlock) {
            cursor.setBlockFormat(segment.precedingBlockFormat);
            cursor.setBlockCharFormat(segment.precedingCharFormat);
        }
        return true;
    }
    // The table keeps its head and kept rows; the rest of it and all after it go.
    cursor.setPosition(segment.resume.anchorPosition);
    QTextTable* table = cursor.currentTable();
    const int kept = segment.resume.keptUnits - segment.resume.runStartRow;
    if (table == nullptr || table->rows() < kept) {
        return false;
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
    return true;
}

void MarkdownDocumentBuilder::keepSegmentsOf(const MarkdownStreamRuns& runs)
{
    if (segments_.back().resume.kind != OpenBlockResume::Kind::none) {
        segments_.pop_back();
    }
    // The last block may be resumed when it is the first the parse from the last run meets.
    const std::vector<MarkdownStreamRuns::TopLevelBlock>& blocks = runs.topLevelBlocks();
    std::size_t firstBlockOfLastRun = 0;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        const MarkdownStreamRuns::TopLevelBlock& block = blocks[index];
        if (!block.firstTextOffset || block.resumed) {
            continue;
        }
        const std::optional<std::size_t> start =
            MarkdownTextScan::settledLineStart(markdown_, *block.firstTextOffset, block.kind);
        if (start && *start > segments_.back().sourceStart) {
            segments_.push_back({*start,
                                 block.documentPosition,
                                 block.startsInEmptyBlock,
                                 block.precedingBlockFormat,
                                 block.precedingCharFormat,
                                 {}});
            firstBlockOfLastRun = index;
        }
    }
    if (!blocks.empty() && firstBlockOfLastRun == blocks.size() - 1) {
        if (const std::optional<MarkdownStreamRuns::ResumePoint> point = runs.resumePoint()) {
            segments_.push_back({segments_.back().sourceStart, point->documentPosition, point->startsInEmptyBlock,
                                 point->precedingBlockFormat, point->precedingCharFormat, point->resume});
        }
    }
}
