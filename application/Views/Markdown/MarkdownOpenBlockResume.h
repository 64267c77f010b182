#pragma once

#include <cstddef>

// Where a parse resumes inside the first top-level block it meets: the finished rows of a
// table, items of a list or lines of a fenced block, already in the document, are parsed
// again but not written again.
struct MarkdownOpenBlockResume {
    enum class Kind { none, table, list, fence };
    Kind kind = Kind::none;
    int keptUnits = 0;             // table rows (the head's included) or list items
    std::size_t keptCodeBytes = 0; // of a fenced block's code
    int anchorPosition = 0;        // a table's first cell, a list's first item, the code's first character
    bool tableInRuns = false;
    int runStartRow = 0;            // of a table in runs: the first row of the run the anchor is in
    std::size_t itemTextOffset = 0; // of a list: where the first item not kept has its first text

    bool operator==(const MarkdownOpenBlockResume&) const = default;
};
