/*
 * Turns Markdown text into blocks, lists and tables at the end of a QTextDocument. run() feeds the
 * text from start_ on to md4c, whose callbacks move a small state machine: nesting depth, a stack
 * of character formats, open lists, the current table cell. Blocks and spans set that state, and
 * text then goes in with the format on top of the stack, opening a block first if none is open.
 * Code and math are gathered and written when their block or span ends. When a pass resumes inside
 * a block already in the document, writes_ and cellValid_ hold back what is there, while numbering
 * and the format stack still advance.
 */
#include "Views/Markdown/MarkdownRenderPass.h"

#include "Domain/HtmlCharacterReference.h"
#include "Views/Components/ContentDirectionLayout.h"
#include "Views/Markdown/MarkdownMathText.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Font size factors for heading levels 1 to 6, indexed by level minus one. A 16 pixel font gives
// 24 pixels at level 1 and, rounded, 21 at level 2.
constexpr double headingScales[] = {1.5, 1.3, 1.15, 1.05, 1.0, 0.95};
// What a NUL in the text shows as, wherever it stands.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Joins the pieces md4c cuts an attribute into. The offsets have one entry more than the pieces,
// the last equal to size, which ends the loop: "a&amp;b" has offsets 0, 1, 6, 7 and gives "a&b".
// An empty attribute gives an empty string.
QString attributeText(const MD_ATTRIBUTE& attribute)
{
    std::string text;
    for (int index = 0; attribute.substr_offsets[index] < attribute.size; ++index) {
        const std::string_view part(attribute.text + attribute.substr_offsets[index],
                                    attribute.substr_offsets[index + 1] - attribute.substr_offsets[index]);
        switch (attribute.substr_types[index]) {
        // A reference that cannot be decoded stays as it was typed.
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
    // A colon is taken to mean that the target names its scheme already. Relative paths and
    // fragments, having neither colon nor "@", fall through unchanged.
    if (!href.contains(':') && href.contains('@')) {
        return "mailto:" + href;
    }
    return href;
}

} // namespace

MarkdownRenderPass::MarkdownRenderPass(QTextDocument& document, const MarkdownDocumentStyle& style,
                                       std::string_view text, std::size_t start, bool startsInEmptyBlock,
                                       bool isDocumentStart, bool textComplete, const MarkdownOpenBlockResume& resume,
                                       const QTextBlockFormat& resumedBlockFormat,
                                       const QTextCharFormat& resumedCharFormat, bool textSkipsKept)
    : document_(document), cursor_(&document), style_(style), direction_(style.direction), text_(text), start_(start),
      runs_(document, text, start, textComplete, resume, resumedBlockFormat, resumedCharFormat, textSkipsKept),
      currentBlockIsEmpty_(startsInEmptyBlock), startsInEmptyBlock_(startsInEmptyBlock),
      firstLeafPending_(isDocumentStart)
{
    // Writing goes on at the document's end, so what earlier passes left there must be the text
    // just before start_, or the block being resumed.
    cursor_.movePosition(QTextCursor::End);
    QTextCharFormat base;
    base.setFont(style.font);
    base.setForeground(style.foreground);
    // The bottom of the format stack. Blocks and spans push and pop in pairs above it, so back()
    // has a format to give throughout the pass.
    charFormats_.push_back(base);
    // pixelSize() is -1 for a font sized in points; QFontInfo then gives the size in pixels it
    // resolves to. A 15 pixel font makes a spacing of 9.
    spacing_ = style.font.pixelSize() > 0 ? style.font.pixelSize() * 0.6 : QFontInfo(style.font).pixelSize() * 0.6;
    monospaceFamily_ = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

MarkdownRenderPass::Outcome MarkdownRenderPass::run()
{
    const std::string_view tail = text_.substr(start_);
    // MD_SIZE is a 32-bit type: a longer text would be cut short by the cast below and parsed as
    // if it ended there.
    if (tail.size() > std::numeric_limits<MD_SIZE>::max()) {
        return Outcome::failed;
    }
    MD_PARSER parser{};
    parser.flags = MarkdownTextScan::parserFlags;
    // Captureless lambdas convert to the plain function pointers md4c takes. The pass comes back
    // to them as the user data given to md_parse, and a non-zero return value stops the parse.
    parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
        return static_cast<MarkdownRenderPass*>(self)->guarded(
            [&](MarkdownRenderPass& pass) { pass.enterBlock(type, detail); });
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
        return static_cast<MarkdownRenderPass*>(self)->guarded(
            [&](MarkdownRenderPass& pass) { pass.leaveBlock(type, detail); });
    };
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
        return static_cast<MarkdownRenderPass*>(self)->guarded(
            [&](MarkdownRenderPass& pass) { pass.enterSpan(type, detail); });
    };
    parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
        return static_cast<MarkdownRenderPass*>(self)->guarded([&](MarkdownRenderPass& pass) { pass.leaveSpan(type); });
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
        return static_cast<MarkdownRenderPass*>(self)->guarded(
            [&](MarkdownRenderPass& pass) { pass.addText(type, std::string_view(text, size)); });
    };
    const bool parsed = md_parse(tail.data(), static_cast<MD_SIZE>(tail.size()), &parser, this) == 0;
    // Checked before the parser's own result, so that a mismatch that also stopped the parse is
    // not reported as a plain failure. A parse that ran to its end without meeting the resumed
    // block counts as a mismatch too.
    if (resumeMismatch_ || (parsed && !runs_.metResumedBlock())) {
        return Outcome::resumeMismatch;
    }
    return parsed ? Outcome::rendered : Outcome::failed;
}

void MarkdownRenderPass::enterBlock(MD_BLOCKTYPE type, void* detail)
{
    ++depth_;
    const bool resumesHere = depth_ == 2 && enterTopLevelBlock(type, detail); // the document's own block is depth 1
    // At depth 3 an item's parent is a list at depth 2, so this picks the direct items of a
    // top-level list. It must come before the switch, since it may turn writing back on for this
    // very item.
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
                // From here on startBlock writes the numbers as text. For a list that starts at 1
                // nextNumber stays empty and a QTextList draws them.
                level.nextNumber = static_cast<int>(list->start);
                level.delimiter = list->mark_delimiter;
            }
        } else {
            // Bullets alternate with nesting, counted before this list is pushed: disc for the
            // outermost, circle inside it, then disc again. Ordered lists count as levels too.
            format.setStyle(lists_.size() % 2 == 0 ? QTextListFormat::ListDisc : QTextListFormat::ListCircle);
        }
        format.setIndent(indentLevel() + 1);
        level.format = format;
        // Set by the outermost list alone; lists nested in it leave the value as it is. It is
        // false for a list inside a quote, which starts deeper than 2.
        if (lists_.empty()) {
            outerListIsTopLevel_ = depth_ == 2;
        }
        lists_.push_back(level);
        if (resumesHere) {
            // With kept items in the text, writing stops here and enterTopLevelItem starts it
            // again at the first item that is not kept.
            writes_ = runs_.resume().keptUnits == 0 || !runs_.textHoldsKept();
        }
        break;
    }
    case MD_BLOCK_LI: {
        const auto* item = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
        // No block is started yet. md4c reports no paragraph in a tight item, so the item's block
        // opens with its first text, through insertText, or with its first leaf block. Whichever
        // comes first takes the marker or number.
        itemPending_ = true;
        itemMarker_ = !item->is_task           ? QTextBlockFormat::MarkerType::NoMarker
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
        // Kept within 1 to 6, as the level indexes headingScales.
        const unsigned level = std::min(6u, std::max(1u, static_cast<MD_BLOCK_H_DETAIL*>(detail)->level));
        QTextCharFormat format = charFormats_.back();
        QFont font = format.font();
        // A font has its size in pixels or in points, and the other reads as -1, so the scale must
        // go to the one in use. Pixels are rounded: 16 at level 3 is 18.4 and becomes 18.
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
        // The code is gathered here over many text callbacks and written in leaveBlock, once its
        // end is known.
        codeText_.clear();
        inCodeBlock_ = true;
        if (resumesHere) {
            // The block and its kept lines are there: the code goes on after them.
            codeLineFormat_ = runs_.resumedBlockFormat();
            runs_.enterResumedCode();
            blockOpen_ = true;
            break;
        }
        QTextBlockFormat block = blockFormat();
        block.setBackground(style_.codeBackground);
        // Lets long code lines wrap.
        block.setNonBreakableLines(false);
        codeLineFormat_ = block;
        codeLineFormat_.setTopMargin(0);
        startBlock(block);
        // Called after startBlock, so that the cursor's position is that of the code's first
        // character.
        runs_.enterCode(depth_ == 2, cursor_.position(), codeLineFormat_, cursor_.blockCharFormat());
        break;
    }
    case MD_BLOCK_HTML:
    // A raw HTML block opens like a paragraph, and its markup is inserted as the text it is, not
    // interpreted.
    case MD_BLOCK_P: startBlock(blockFormat()); break;
    case MD_BLOCK_TABLE: enterTable(*static_cast<MD_BLOCK_TABLE_DETAIL*>(detail)); break;
    case MD_BLOCK_THEAD:
    case MD_BLOCK_TBODY: break;
    case MD_BLOCK_TR:
        // The row to use is the one runs_ answers with, which need not be the one asked for; the
        // next row counts on from it. The column starts at -1 because enterCell steps it before
        // use.
        tableRow_ = runs_.enterRow(tableRow_ + 1, tableFormat_, tableHolderFormat(), cursor_, table_);
        tableColumn_ = -1;
        break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD: enterCell(type, *static_cast<MD_BLOCK_TD_DETAIL*>(detail)); break;
    }
}

// Tells runs_ what kind of top-level block begins and where, and returns whether it is the one
// being resumed. The cursor and currentBlockIsEmpty_ must still be as the previous block left
// them.
bool MarkdownRenderPass::enterTopLevelBlock(MD_BLOCKTYPE type, void* detail)
{
    MarkdownStreamRuns::TopLevelBlockKind kind;
    kind.isList = type == MD_BLOCK_UL || type == MD_BLOCK_OL;
    // md4c gives fence_char as 0 for code marked by indentation, which therefore does not count as
    // fenced.
    kind.isFencedCode = type == MD_BLOCK_CODE && static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->fence_char != 0;
    kind.isTable = type == MD_BLOCK_TABLE;
    const bool resumesHere = runs_.enterTopLevelBlock(kind, cursor_.position(), currentBlockIsEmpty_,
                                                      cursor_.blockFormat(), cursor_.blockCharFormat());
    // What the resumed block wrote before counts as written.
    topLevelLeafPending_ = !resumesHere;
    if (resumesHere) {
        firstLeafPending_ = false;
    }
    return resumesHere;
}

// Undoes what enterBlock pushed. depth_ drops at the very end, so within the switch a depth of 2
// still means that a top-level block is being left.
void MarkdownRenderPass::leaveBlock(MD_BLOCKTYPE type, void*)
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
            throw MarkdownStreamRuns::Mismatch{};
        }
        lists_.pop_back();
        blockOpen_ = false;
        break;
    case MD_BLOCK_LI:
        // An item without content opened no block. Clearing the flag keeps its marker off the
        // block that follows.
        itemPending_ = false;
        blockOpen_ = false;
        break;
    case MD_BLOCK_H:
        charFormats_.pop_back();
        blockOpen_ = false;
        break;
    case MD_BLOCK_CODE: {
        // codeToWrite picks the part of the code still to be inserted, while leaveCode below gets
        // the whole of it. Both are called even when nothing is written, as for code inside a kept
        // list item.
        const std::string_view code = runs_.codeToWrite(codeText_, depth_ == 2);
        if (writes_) {
            insertCodeLines(code);
        }
        runs_.leaveCode(codeText_, depth_ == 2);
        charFormats_.pop_back();
        inCodeBlock_ = false;
        blockOpen_ = false;
        break;
    }
    case MD_BLOCK_HR:
    case MD_BLOCK_HTML:
    case MD_BLOCK_P: blockOpen_ = false; break;
    case MD_BLOCK_TABLE: leaveTable(); break;
    // enterCell pushes a format for a header cell before it knows whether the cell is shown, so
    // the pop needs no condition.
    case MD_BLOCK_TH: charFormats_.pop_back(); [[fallthrough]];
    case MD_BLOCK_TD: blockOpen_ = false; break;
    default: break;
    }
    --depth_;
}

// Pushes exactly one format on each path, shown or not, because leaveSpan pops one for any span.
void MarkdownRenderPass::enterSpan(MD_SPANTYPE type, void* detail)
{
    QTextCharFormat format = charFormats_.back();
    // Text already in the document (a kept row or item) needs no formats of its own.
    const bool shown = writes_ && (!inTable_ || cellValid_);
    // Math is let through even when not shown: leaveSpan reads mathText_ for it in any case, and
    // without the clearing below would find the previous formula there.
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

void MarkdownRenderPass::leaveSpan(MD_SPANTYPE type)
{
    // Popped first, so that back() is the format around the formula. A formula inside bold text or
    // a link therefore keeps that look under the math font.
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
            // Not math after all, so the dollars the parser took away are put back. For a span
            // with the text "5 and " the last character is a blank, and "$5 and $" is shown in the
            // surrounding format.
            insertText(QString::fromStdString("$" + mathText_ + "$"), charFormats_.back());
        }
    }
}

// A `$` opens only before a non-space; it closes only after a non-space and not before a digit.
bool MarkdownRenderPass::mathFollowsDollarRules() const
{
    if (mathText_.empty() || MarkdownTextScan::isBlank(mathText_.front()) || mathText_.front() == '\n'
        || MarkdownTextScan::isBlank(mathText_.back()) || mathText_.back() == '\n') {
        return false;
    }
    // mathEnd_ is the offset just past the formula, where the closing dollar stands. In "$a$5" at
    // offset 0 it is 2, the character at 3 is a digit, and the span is refused. Without an offset
    // this test is skipped.
    if (mathEnd_ && *mathEnd_ + 1 < text_.size() && text_[*mathEnd_] == '$'
        && MarkdownTextScan::isDigit(text_[*mathEnd_ + 1])) {
        return false;
    }
    return true;
}

void MarkdownRenderPass::addText(MD_TEXTTYPE type, std::string_view text)
{
    // Comes before the early returns, so runs_ sees the text of kept rows and items too.
    runs_.noteText(text);
    // md4c may pass text that does not point into the source, such as a literal for a line break,
    // which has no offset to note. This has to precede the NUL replacement, which redirects text
    // to a local string.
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
        // A line break inside a formula counts as a space.
        mathText_ += type == MD_TEXT_SOFTBR ? std::string_view(" ") : text;
        return;
    }
    if (inCodeBlock_) {
        codeText_ += text;
        return;
    }
    if (!writes_) {
        // A kept item's text is in the document already.
        insertText(QString(), charFormats_.back());
        return;
    }
    switch (type) {
    case MD_TEXT_NORMAL:
    case MD_TEXT_CODE:
    case MD_TEXT_HTML:
    case MD_TEXT_LATEXMATH:
    case MD_TEXT_NULLCHAR:
        insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), charFormats_.back());
        break;
    // A line separator breaks the line within the block. A new block would bring its own margin
    // and end the list item's block.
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
void MarkdownRenderPass::insertCodeLines(std::string_view code)
{
    QString text = QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
    if (text.endsWith('\n')) {
        text.chop(1);
    }
    // The first piece joins the block the cursor stands in, and each later one opens its own.
    // "a\n\nb\n" gives "a", "" and "b", so two blocks are added. Empty code gives one empty piece
    // and inserts nothing.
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

// Inserts text at the cursor, opening a block when none is open, as for the text of a tight list
// item. Text of a cell that is not shown is dropped.
void MarkdownRenderPass::insertText(const QString& text, const QTextCharFormat& format)
{
    if (inTable_ && !cellValid_) {
        return;
    }
    if (!blockOpen_) {
        // A kept item's block is not written: it needs no format.
        startBlock(writes_ ? blockFormat() : QTextBlockFormat());
    }
    if (writes_) {
        cursor_.insertText(text, format);
        hangWrittenNumber();
    }
}

// The number was hung by the list font's width of it; the item's text may shape it otherwise (a
// right-to-left script takes its digits and marks into the font that draws its letters): once the
// text begins, the number hangs by the width it is laid out at.
void MarkdownRenderPass::hangWrittenNumber()
{
    // Acts only while the cursor is still in the block that holds the number; the stored position
    // tells.
    if (!writtenNumber_ || cursor_.block().position() != writtenNumber_->blockPosition) {
        return;
    }
    const WrittenNumber written = *std::exchange(writtenNumber_, std::nullopt);
    // The number with up to 16 characters of the item's text, enough for the text to influence how
    // the number is shaped. For "7. " that is at most 19 characters.
    const QString start = cursor_.block().text().left(written.length + 16);
    if (start.size() <= written.length) {
        return;
    }
    QTextLayout probe(start, written.font);
    // Absolute left alignment makes the line begin at x = 0 in both directions, which the width
    // computed below relies on.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(ContentDirectionLayout(direction_).layoutDirection());
    option.setWrapMode(QTextOption::NoWrap);
    probe.setTextOption(option);
    probe.beginLayout();
    QTextLine line = probe.createLine();
    // Wide enough that the sample fits on the one line that is created.
    line.setLineWidth(1e6);
    probe.endLayout();
    // The number stands at the line's start: the left edge, or the right one right to left.
    const double textStart = line.cursorToX(written.length);
    // Left to right, the number fills the line from 0 to textStart. Right to left, it fills from
    // textStart to the line's right end: a natural width of 120 and a textStart of 98 give 22.
    double width = option.textDirection() == Qt::RightToLeft ? line.naturalTextWidth() - textStart : textStart;
    if (width <= 0) {
        return;
    }
    // The space after it is as wide as the one a list draws between its number and the text.
    const double space = std::abs(textStart - line.cursorToX(written.length - 1));
    const double listSpace = QFontMetricsF(written.font).horizontalAdvance(QChar(' '));
    // The difference goes into word spacing on that one space. If it is laid out 5 wide and a
    // list's is 4, the spacing is -1 and a width of 22 becomes 21. Differences up to 0.01 are left
    // alone.
    if (std::abs(space - listSpace) > 0.01) {
        // A cursor of its own, because cursor_ must stay at the end of the text being written.
        QTextCursor gap(&document_);
        gap.setPosition(written.blockPosition + written.length - 1);
        gap.setPosition(written.blockPosition + written.length, QTextCursor::KeepAnchor);
        QTextCharFormat spacing;
        spacing.setFontWordSpacing(listSpace - space);
        gap.mergeCharFormat(spacing);
        width += listSpace - space;
    }
    QTextBlockFormat format = cursor_.blockFormat();
    // A negative indent pulls the first line out by the number's width, so the item's text starts
    // where its wrapped lines do.
    format.setTextIndent(-width);
    cursor_.setBlockFormat(format);
    widestWrittenNumberRoom_ = std::max(widestWrittenNumberRoom_, width);
}

void MarkdownRenderPass::enterTopLevelItem()
{
    const MarkdownStreamRuns::TopItemStart start = runs_.enterTopLevelItem(outerListIsTopLevel_);
    // A new run cannot go on in the earlier QTextList. Since a new list would count from 1, a
    // decimal list goes over to written numbers: the item at index 4 gets 5. Numbers already being
    // written simply continue.
    if (start.startsRun) {
        ListLevel& level = lists_.back();
        level.list = nullptr;
        if (level.format.style() == QTextListFormat::ListDecimal && !level.nextNumber) {
            level.nextNumber = start.index + 1;
            level.delimiter = level.format.numberSuffix().isEmpty() ? '.' : level.format.numberSuffix()[0].toLatin1();
        }
    }
    if (start.resumesWriting) {
        writes_ = true;
        ListLevel& level = lists_.back();
        const int anchorPosition = runs_.resume().anchorPosition;
        // New items must join the list object the kept ones are in, or its numbering would start
        // over. It is found through the block at the anchor; if that block is in no list, the
        // document is not what the resume describes.
        if (!level.nextNumber && !start.startsRun) {
            QTextCursor anchor(&document_);
            anchor.setPosition(anchorPosition);
            level.list = anchor.block().textList();
            if (level.list == nullptr) {
                throw MarkdownStreamRuns::Mismatch{};
            }
        }
        // Restored because leaveTable sets this flag even for a table in a kept item, where
        // nothing was written and the cursor did not move.
        currentBlockIsEmpty_ = startsInEmptyBlock_;
        runs_.setTopListAnchor(anchorPosition);
    }
    if (!writes_) {
        // Kept items are reported too, without a position, so that runs_ can count them.
        runs_.addTopLevelItem(false, start.startsRun, 0, false, {}, {});
        return;
    }
    runs_.addTopLevelItem(true, start.startsRun, cursor_.position(), currentBlockIsEmpty_, cursor_.blockFormat(),
                          cursor_.blockCharFormat());
}

QTextBlockFormat MarkdownRenderPass::blockFormat() const
{
    QTextBlockFormat format;
    ContentDirectionLayout(direction_).apply(format);
    format.setIndent(indentLevel());
    return format;
}

void MarkdownRenderPass::noteListNumber(int number, char delimiter)
{
    if (number > widestListNumber_) {
        widestListNumber_ = number;
        widestListNumberDelimiter_ = delimiter;
    }
}

// The width the widest list number needs: the largest number with its delimiter and a space in the
// base font, or the widest one measured by hangWrittenNumber if that is larger. It is 0 when no
// number was noted.
double MarkdownRenderPass::widestListNumberRoom() const
{
    if (widestListNumber_ == 0) {
        return 0;
    }
    const QFontMetricsF metrics(style_.font);
    return std::max(metrics.horizontalAdvance(QString::number(widestListNumber_) + QChar(widestListNumberDelimiter_))
                        + metrics.horizontalAdvance(QChar(' ')),
                    widestWrittenNumberRoom_);
}

// Replaces the family and the pitch but not the size or weight, so code in a heading stays as
// large as the heading.
QTextCharFormat MarkdownRenderPass::monospaced(QTextCharFormat format) const
{
    QFont font = format.font();
    font.setFamilies({monospaceFamily_});
    font.setFixedPitch(true);
    format.setFont(font);
    return format;
}

// Starts the block of a leaf (paragraph, heading, code, rule, a tight list item's text),
// in the empty block the cursor stands in when there is one.
void MarkdownRenderPass::startBlock(QTextBlockFormat format)
{
    const bool startsItem = itemPending_ && !lists_.empty();
    if (startsItem) {
        // The list's own format brings the indent; a block indent on top of it would add to it.
        // Items with written numbers belong to no QTextList and get the indent back below.
        format.setIndent(0);
        format.setMarker(itemMarker_);
    }
    if (inTable_) {
        format.setTopMargin(0);
    } else if (firstLeafPending_) {
        // The order of the cases matters. The document's first leaf has no space above it; the
        // first leaf of a top-level block has full space even inside a list, so a list stands
        // clear of the paragraph before it; later leaves in a list sit close together. With a
        // spacing of 10, a heading gets 16.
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
            noteListNumber(*lists_.back().nextNumber, lists_.back().delimiter);
            ++*lists_.back().nextNumber;
        }
        if (startsItem) {
            itemPending_ = false;
        }
        blockOpen_ = true;
        return;
    }
    // Reuses the empty block at the start of a pass or after a table; inserting another would
    // leave a blank line.
    if (currentBlockIsEmpty_) {
        cursor_.setBlockFormat(format);
        cursor_.setBlockCharFormat(charFormats_.back());
        currentBlockIsEmpty_ = false;
    } else {
        cursor_.insertBlock(format, charFormats_.back());
    }
    if (startsItem && lists_.back().nextNumber) {
        ListLevel& level = lists_.back();
        const QString number = QString::number(*level.nextNumber) + QChar(level.delimiter) + QChar(' ');
        // The number hangs before the item's text, where a list's own number stands.
        cursor_.setBlockFormat([&] {
            QTextBlockFormat numbered = cursor_.blockFormat();
            numbered.setIndent(level.format.indent());
            numbered.setTextIndent(-QFontMetricsF(charFormats_.back().font()).horizontalAdvance(number));
            return numbered;
        }());
        cursor_.insertText(number, charFormats_.back());
        // Remembered for hangWrittenNumber, which corrects the indent once text follows. The
        // length includes the delimiter and the space, so "10. " counts 4.
        writtenNumber_ =
            WrittenNumber{cursor_.block().position(), static_cast<int>(number.size()), charFormats_.back().font()};
        noteListNumber(*level.nextNumber, level.delimiter);
        ++*level.nextNumber;
        itemPending_ = false;
    } else if (startsItem) {
        ListLevel& level = lists_.back();
        // The first written item makes the list object from its block, and later items of the
        // level are added to it.
        if (level.list == nullptr) {
            level.list = cursor_.createList(level.format);
            if (lists_.size() == 1 && outerListIsTopLevel_) {
                runs_.setTopListAnchor(cursor_.block().position());
            }
        } else {
            level.list->add(cursor_.block());
        }
        // Such a list counts from 1, so its count is the number of the item just added.
        if (level.format.style() == QTextListFormat::ListDecimal) {
            const QString suffix = level.format.numberSuffix();
            noteListNumber(level.list->count(), suffix.isEmpty() ? '.' : suffix[0].toLatin1());
        }
        itemPending_ = false;
    }
    blockOpen_ = true;
}

void MarkdownRenderPass::enterTable(const MD_BLOCK_TABLE_DETAIL& detail)
{
    const bool topLevel = depth_ == 2;
    // At least one column, even if the parser reports none.
    const int columns = std::max(1, static_cast<int>(detail.col_count));
    runs_.enterTable(topLevel, static_cast<int>(detail.head_row_count),
                     static_cast<int>(detail.head_row_count + detail.body_row_count), columns, writes_);
    inTable_ = true;
    tableRow_ = -1;
    tableColumn_ = -1;
    cellValid_ = false;
    // A table inside a kept item. With table_ null, leaveTable leaves the cursor where it is.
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
    if (const std::optional<QList<QTextLength>> widths = runs_.runColumnWidths()) {
        tableFormat_.setColumnWidthConstraints(*widths);
    }
    // The resumed table is in the document already, so neither a holder block nor a new table is
    // inserted.
    if (topLevel && runs_.inResumedBlock()) {
        table_ = runs_.resumeTable(columns, tableFormat_);
        return;
    }
    // Cleared only now, as the top margin above depends on firstLeafPending_.
    firstLeafPending_ = false;
    topLevelLeafPending_ = false;
    if (currentBlockIsEmpty_) {
        cursor_.setBlockFormat(tableHolderFormat());
        currentBlockIsEmpty_ = false;
    } else {
        cursor_.insertBlock(tableHolderFormat(), charFormats_.back());
    }
    table_ = runs_.insertTable(cursor_, columns, tableFormat_, topLevel);
}

// Format of the block a table is inserted at, which stays in the document in front of the table. A
// fixed line height of 0 keeps it from showing as an empty line.
QTextBlockFormat MarkdownRenderPass::tableHolderFormat() const
{
    QTextBlockFormat holder = blockFormat();
    holder.setLineHeight(0, QTextBlockFormat::FixedHeight);
    holder.setTopMargin(0);
    return holder;
}

void MarkdownRenderPass::enterCell(MD_BLOCKTYPE type, const MD_BLOCK_TD_DETAIL& detail)
{
    ++tableColumn_;
    QTextCharFormat format = charFormats_.back();
    if (type == MD_BLOCK_TH) {
        format.setFontWeight(QFont::DemiBold);
        charFormats_.push_back(format);
    }
    const QTextTableCell cell = runs_.cellAt(table_, tableRow_, tableColumn_);
    cellValid_ = cell.isValid();
    if (!cellValid_) {
        // Marked as open so that no block is started for it.
        blockOpen_ = true; // nothing of this cell is shown
        return;
    }
    cursor_ = cell.firstCursorPosition();
    QTextBlockFormat block = blockFormat();
    switch (detail.align) {
    case MD_ALIGN_CENTER: block.setAlignment(Qt::AlignHCenter); break;
    // AlignAbsolute keeps left and right literal; without it Qt swaps them in right-to-left text.
    // A column without a stated alignment keeps the one from blockFormat().
    case MD_ALIGN_LEFT: block.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    case MD_ALIGN_RIGHT: block.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case MD_ALIGN_DEFAULT: break;
    }
    block.setTopMargin(0);
    cursor_.setBlockFormat(block);
    cursor_.setBlockCharFormat(charFormats_.back());
    // A table cell holds a block from the start, so the cell's text goes straight into it.
    blockOpen_ = true;
}

void MarkdownRenderPass::leaveTable()
{
    if (table_ != nullptr) {
        // From the last cell, the next block is the one behind the table, where writing goes on.
        cursor_ = table_->lastCursorPosition();
        cursor_.movePosition(QTextCursor::NextBlock);
        if (depth_ == 2) {
            runs_.noteAfterTable(cursor_.blockFormat(), cursor_.blockCharFormat());
        }
    }
    table_ = nullptr;
    runs_.leaveTable();
    inTable_ = false;
    cellValid_ = false;
    // The next leaf takes over the empty block behind the table instead of adding one after it.
    currentBlockIsEmpty_ = true;
    blockOpen_ = false;
}
