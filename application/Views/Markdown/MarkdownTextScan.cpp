/*
 * Answers questions about Markdown text with two kinds of work: scans that walk lines by byte
 * offset, and one md4c parse that records counts and lengths without building anything. The line
 * scans build on two helpers, one that finds where a line starts and one that recognises a list
 * marker. Those that look for a place to resume parsing return an empty result as soon as a
 * condition fails, so a caller has to handle that case. No state outlives a call.
 */
#include "Views/Markdown/MarkdownTextScan.h"

#include <md4c.h>

#include <algorithm>
#include <limits>

const unsigned MarkdownTextScan::parserFlags = MD_DIALECT_GITHUB | MD_FLAG_LATEXMATHSPANS | MD_FLAG_NOHTML;

bool MarkdownTextScan::startsListItem(std::string_view text, std::size_t start)
{
    std::size_t index = start;
    // For "12. x" the digits move index to 2, the "." moves it to 3, and the blank there accepts
    // the line. Without any digit, or with more than ten, the check for "." or ")" fails.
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
    // The marker needs a blank, a line break or the end of the text after it, which keeps
    // "**bold**" and "-5" from counting as items.
    return index >= text.size() || isBlank(text[index]) || text[index] == '\n';
}

std::size_t MarkdownTextScan::lineStartOf(std::string_view text, std::size_t offset)
{
    // The search starts one before offset, so an offset on a line break belongs to the line it
    // ends: in "ab\ncd", offset 2 gives 0 and offset 4 gives 3. Offset 0 is handled apart because
    // subtracting one would wrap around and search the whole text.
    const std::size_t lineEnd = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    return lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
}

bool MarkdownTextScan::mayHoldReferenceDefinition(std::string_view text)
{
    constexpr std::size_t longestLabel = 999;
    // This position only moves forward as the lines advance, so the text is not searched again for
    // each line, and the loop ends once no "]:" is left.
    std::size_t close = text.find("]:");
    for (std::size_t line = 0; close != std::string_view::npos && line < text.size();) {
        std::size_t lineEnd = text.find('\n', line);
        lineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        std::size_t index = line;
        while (index < lineEnd) {
            if (isBlank(text[index]) || text[index] == '>') {
                ++index;
            } else if (startsListItem(text, index)) {
                // Skips the marker itself; the outer loop then takes the blanks after it, so
                // nested marks as in "> - [a]: b" are all passed before the "[" test.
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
            // A label of 999 between "[" at 0 and "]" at 1000 is still accepted. The close is not
            // held to this line, since a label may run over several.
            if (close != std::string_view::npos && close - index <= longestLabel + 1) {
                return true;
            }
        }
        line = lineEnd + 1;
    }
    return false;
}

std::optional<std::size_t> MarkdownTextScan::settledLineStart(std::string_view text, std::size_t offset,
                                                              TopLevelBlockKind kind)
{
    if (text.find('\n', offset) == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t start = lineStartOf(text, offset);
    if (kind.isFencedCode) {
        if (start == 0) {
            return std::nullopt;
        }
        // A fenced block's first text lies below its fence, so this steps up one line. In
        // "a\n\n```\nx\n" the text is at 7 and the fence line starts at 3.
        start = lineStartOf(text, start - 1);
        if (text[start] != '`' && text[start] != '~') {
            return std::nullopt;
        }
    }
    // Ruling out 0 here also keeps the subtraction in the loop below from wrapping.
    if (start == 0 || isBlank(text[start]) || text[start] == '\n') {
        return std::nullopt;
    }
    if (startsListItem(text, start) && (!kind.isList || kind.followsList)) {
        return std::nullopt;
    }
    // Looks at the line above without its line break; an empty line gives no iterations and
    // passes.
    for (std::size_t index = lineStartOf(text, start - 1); index < start - 1; ++index) {
        if (!isBlank(text[index])) {
            return std::nullopt;
        }
    }
    return start;
}

std::optional<std::size_t> MarkdownTextScan::bulletItemLineStart(std::string_view text, std::size_t listStart,
                                                                 std::size_t itemTextOffset)
{
    const std::size_t start = lineStartOf(text, itemTextOffset);
    // The first item is refused too, as starting there would be no later than the list's own
    // start.
    if (start <= listStart || start >= text.size() || (text[start] != '-' && text[start] != '+' && text[start] != '*')
        || !startsListItem(text, start)) {
        return std::nullopt;
    }
    for (std::size_t line = listStart; line < start;) {
        std::size_t index = line;
        while (index < start && isBlank(text[index])) {
            ++index;
        }
        if (index < start && text[index] == '\n') {
            return std::nullopt;
        }
        const std::size_t lineEnd = text.find('\n', index);
        // Since start directly follows a line break, stepping line by line lands exactly on it.
        line = lineEnd == std::string_view::npos ? start : lineEnd + 1;
    }
    return start;
}

std::string MarkdownTextScan::tableTextFromRow(std::string_view text, std::size_t start, int firstRow, int headRows)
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

MarkdownTextScan::TopLevelScan MarkdownTextScan::scanTopLevelBlocks(std::string_view text, int measuredRows)
{
    // md4c takes plain function pointers, so the callbacks capture nothing and reach this state
    // through the user pointer.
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
        // The document itself is depth 1, so its direct children are at depth 2. Column lengths
        // start over at each of them and finally describe the last block alone.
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
        // The head row is row 0, so it counts towards measuredRows.
        if (state.inTopLevelTable && (type == MD_BLOCK_TH || type == MD_BLOCK_TD) && state.row < state.measuredRows
            && state.column >= 0 && static_cast<std::size_t>(state.column) < state.scan.columnLengths.size()) {
            std::size_t& longest = state.scan.columnLengths[static_cast<std::size_t>(state.column)];
            longest = std::max(longest, state.cellLength);
        }
        if (state.depth == 2) {
            state.inTopLevelTable = false;
        }
        --state.depth;
        return 0;
    };
    // md4c calls the span callbacks unconditionally, so they must be set; returning anything but 0
    // would stop the parse.
    parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR*, MD_SIZE size, void* self) {
        State& state = *static_cast<State*>(self);
        if (state.inTopLevelTable) {
            // A cell's pieces add up across its spans; 9 of code count as 12, in whole numbers.
            state.cellLength += type == MD_TEXT_CODE ? size * 4 / 3 : size; // code is set wider
        }
        return 0;
    };
    // A text too long for md4c's size type is not parsed, and the result stays at zero blocks.
    if (text.size() <= std::numeric_limits<MD_SIZE>::max()) {
        md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, &state);
    }
    return state.scan;
}
