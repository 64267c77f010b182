#pragma once

#include "Views/Markdown/MarkdownDocumentStyle.h"
#include "Views/Markdown/MarkdownOpenBlockResume.h"

#include <QTextFormat>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class MarkdownStreamRuns;
class QTextCursor;
class QTextDocument;

// Renders Markdown (CommonMark with tables, strikethrough, task lists and LaTeX math spans;
// raw HTML shows as written) into a QTextDocument, and keeps it current while the text grows.
//
// Text that extends what is shown keeps every settled block and parses only the tail, in one
// edit block. A block is settled once a later line starts a new top-level block after a blank
// line (and is no list item, which could still join the list above). Inside the last block,
// a table's rows, a list's items and a fenced block's lines settle once a later row, item or
// line has begun: only what follows them is written. A long table's kept rows and a tight
// bulleted list's kept items are not parsed again either; other blocks are. A text that may
// hold a reference definition (a line that opens a label closed by "]:"), a shorter or
// different text, or a new style renders everything again. Either way the document is the
// same as a fresh render.
//
// While the text is still growing (`setTextComplete(false)`), Qt would lay a whole table or
// list out again for every row or item added: a table of more than 4 body rows that ends the
// text is written as a run of tables of 4 rows each, whose columns take their shares from the
// first run, and a top-level list as lists of 16 items (numbered ones then write their numbers
// from the 17th item on). Each update lays out only the last of them. The table is written
// again as one once a block follows it, and both once the text is complete. A fenced block
// is a block a line for the same reason.
//
// Lists and quotes indent by the style's width a level, or by the room the widest number of a
// numbered list takes where that is more; a number written as text hangs before its item's
// text as a list's own number does.
//
// A `$` opens math only before a non-space and closes only after a non-space and not before a
// digit; otherwise the dollars show as written ("I paid $5 and then $10.").
class MarkdownDocumentBuilder {
public:
    explicit MarkdownDocumentBuilder(QTextDocument& document);

    // Renders everything again when the style changed.
    void setStyle(const MarkdownDocumentStyle& style);
    const MarkdownDocumentStyle& style() const { return style_; }

    void setMarkdown(std::string_view markdown);

    // Whether the text is whole, or may still grow (the default: whole).
    void setTextComplete(bool complete);
    bool textComplete() const { return textComplete_; }
    const std::string& markdown() const { return markdown_; }

    // Where the last update started parsing, in bytes of the text (0: everything again).
    std::size_t lastParseStart() const { return lastParseStart_; }

    using OpenBlockResume = MarkdownOpenBlockResume;

private:
    // A run of top-level blocks from `sourceStart` on, which later text cannot change; it
    // begins at `documentPosition`, in the empty block left there or in a new block after the
    // one that ends there. Removing the run's text merges that block with the run's last, so
    // its formats are kept to be given back.
    // A resumed segment keeps the document up to `documentPosition` (for a table: its kept
    // rows, and the preceding formats are the block's after the table).
    struct Segment {
        std::size_t sourceStart = 0;
        int documentPosition = 0;
        bool startsInEmptyBlock = true;
        QTextBlockFormat precedingBlockFormat;
        QTextCharFormat precedingCharFormat;
        OpenBlockResume resume;
    };

    void renderFromLastSegment(bool settles);
    // Takes the document back to where `segment` starts; false when the table it resumes in is
    // not there as it was left.
    bool rewindTo(const Segment& segment, QTextCursor& cursor);
    // The segments a settled text gives after a pass: a new one at each top-level block that
    // later text cannot join to the one before, and one inside the last block where it may be
    // resumed.
    void keepSegmentsOf(const MarkdownStreamRuns& runs);

    QTextDocument& document_;
    MarkdownDocumentStyle style_;
    std::string markdown_;
    std::vector<Segment> segments_;
    std::size_t lastParseStart_ = 0;
    bool textComplete_ = true;
    bool hasRuns_ = false;
    double listNumberRoom_ = 0; // of every pass since the document was last written whole
};
