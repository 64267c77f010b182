#pragma once

#include "Views/Markdown/MarkdownDocumentStyle.h"
#include "Views/Markdown/MarkdownStreamRuns.h"

#include <QFont>
#include <QTextCursor>
#include <QTextFormat>

#include <md4c.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTextDocument;
class QTextList;
class QTextTable;

// One parse of a stretch of the text into the document, at the end of what is there: each
// block, span and text the parser reports becomes blocks, lists, tables and formatted text.
// What it keeps for the next pass, and the runs of a long table or list, are its `runs()`.
class MarkdownRenderPass {
public:
    enum class Outcome { rendered, failed, resumeMismatch };

    // Parses `text` from `start` on. A resumed pass goes on in the block `resume` names, in the
    // formats the document had after its kept part; a table resumed in runs is parsed from a
    // text without its kept body rows, a resumed list may be parsed from its first item not
    // kept (`textSkipsKept`).
    MarkdownRenderPass(QTextDocument& document, const MarkdownDocumentStyle& style, std::string_view text,
                       std::size_t start, bool startsInEmptyBlock, bool isDocumentStart, bool textComplete,
                       const MarkdownOpenBlockResume& resume, const QTextBlockFormat& resumedBlockFormat,
                       const QTextCharFormat& resumedCharFormat, bool textSkipsKept = false);

    Outcome run();

    const MarkdownStreamRuns& runs() const { return runs_; }

    // The room the widest number of a numbered list written or counted takes left of its item
    // (right of it, right to left): the number, its delimiter and a space; 0 without one.
    double widestListNumberRoom() const;

private:
    struct ListLevel {
        QTextListFormat format;
        QTextList* list = nullptr;
        std::optional<int> nextNumber; // numbers written as text
        char delimiter = '.';
    };

    template <typename Action>
    int guarded(Action action)
    {
        try {
            action(*this);
            return 0;
        } catch (const MarkdownStreamRuns::Mismatch&) {
            resumeMismatch_ = true;
            return -1;
        } catch (...) {
            return -1;
        }
    }

    void enterBlock(MD_BLOCKTYPE type, void* detail);
    // A block at the top level: noted for the next pass; true when it is the resumed one.
    bool enterTopLevelBlock(MD_BLOCKTYPE type, void* detail);
    void leaveBlock(MD_BLOCKTYPE type, void* detail);
    void enterSpan(MD_SPANTYPE type, void* detail);
    void leaveSpan(MD_SPANTYPE type);
    // A `$` opens only before a non-space; it closes only after a non-space and not before a digit.
    bool mathFollowsDollarRules() const;
    void addText(MD_TEXTTYPE type, std::string_view text);
    // Code goes in a block a line, so that a growing block lays out only its last lines; the
    // lines after the first have no space above them. The last line end is dropped.
    void insertCodeLines(std::string_view code);
    void insertText(const QString& text, const QTextCharFormat& format);
    // A number written as text hangs by the width the item's text lays it out at.
    void hangWrittenNumber();
    // An item of a top-level list: where it starts, and in a resumed list, whether it is kept.
    void enterTopLevelItem();
    int indentLevel() const { return quoteDepth_ + static_cast<int>(lists_.size()); }
    QTextBlockFormat blockFormat() const;
    void noteListNumber(int number, char delimiter);
    QTextCharFormat monospaced(QTextCharFormat format) const;
    // Starts the block of a leaf (paragraph, heading, code, rule, a tight list item's text),
    // in the empty block the cursor stands in when there is one.
    void startBlock(QTextBlockFormat format);
    void enterTable(const MD_BLOCK_TABLE_DETAIL& detail);
    // A table stands after a block of its own; that one takes no room.
    QTextBlockFormat tableHolderFormat() const;
    void enterCell(MD_BLOCKTYPE type, const MD_BLOCK_TD_DETAIL& detail);
    void leaveTable();

    QTextDocument& document_;
    QTextCursor cursor_;
    const MarkdownDocumentStyle& style_;
    ContentWritingDirection direction_;
    std::string_view text_;
    std::size_t start_;
    MarkdownStreamRuns runs_;
    bool currentBlockIsEmpty_;
    bool startsInEmptyBlock_;
    bool firstLeafPending_;
    bool resumeMismatch_ = false;
    bool writes_ = true; // false while the parse goes over a resumed list's kept items
    bool outerListIsTopLevel_ = false;
    bool topLevelLeafPending_ = false;
    double spacing_ = 8;
    QString monospaceFamily_;
    int depth_ = 0;
    int quoteDepth_ = 0;
    std::vector<ListLevel> lists_;
    // The number written last, until its item's text begins.
    struct WrittenNumber {
        int blockPosition = 0;
        int length = 0; // with its delimiter and space
        QFont font;
    };
    std::optional<WrittenNumber> writtenNumber_;
    double widestWrittenNumberRoom_ = 0;
    int widestListNumber_ = 0;
    char widestListNumberDelimiter_ = '.';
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
    bool inTable_ = false;
    bool cellValid_ = false;
    int tableRow_ = -1;
    int tableColumn_ = -1;
};
