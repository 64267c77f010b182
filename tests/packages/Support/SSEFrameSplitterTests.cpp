/*
 * Checks how a text stream is cut into server-sent event frames and how the data of one frame is
 * read. splitInPieces feeds a text in pieces of a chosen size, collects the frames from the
 * callback and then the rest from finish, so one expected result can be held against many ways of
 * cutting. data works on a single frame without a splitter object and is tested from a table.
 */
#include "Support/SSEFrameSplitter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Split {
    std::vector<std::string> frames;
    std::optional<std::string> last;
    bool operator==(const Split&) const = default;
};

Split splitInPieces(std::string_view text, std::size_t pieceSize)
{
    SSEFrameSplitter splitter;
    Split split;
    // The last piece may be shorter, as substr stops at the end of the text. pieceSize must not be
    // 0, or the loop would never advance.
    for (std::size_t start = 0; start < text.size(); start += pieceSize) {
        splitter.append(text.substr(start, pieceSize),
                        [&](std::string_view frame) { split.frames.emplace_back(frame); });
    }
    split.last = splitter.finish();
    return split;
}

} // namespace

TEST(SSEFrameSplitter, CutsFramesAtTheFirstSeparatorHoweverTheTextArrives)
{
    const std::string text = "data: 1\n\n"
                             "data: 2\r\n\r\n"
                             // CR CR and LF CR LF end no frame.
                             "event: x\r\rdata: 3\n\r\ndata: 4\r\n\n"
                             "\n\n"
                             "data: 5";
    // After "data: 4" comes CR LF LF: the two LF cut, and the CR stays at the end of the frame.
    // The next LF LF encloses nothing and gives an empty frame. "data: 5" has no separator and is
    // left to finish.
    const Split expected{{"data: 1", "data: 2", "event: x\r\rdata: 3\n\r\ndata: 4\r", ""}, "data: 5"};
    // Size 1 tears every separator apart, the other small sizes do so at shifting places, and the
    // first size hands over everything at once.
    for (const std::size_t pieceSize : {text.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
        SCOPED_TRACE(pieceSize);
        EXPECT_EQ(splitInPieces(text, pieceSize), expected);
    }

    // Many frames in one piece, each handed over once.
    std::string many;
    for (int index = 0; index < 10'000; ++index) {
        many += "data: " + std::to_string(index) + "\n\n";
    }
    const auto split = splitInPieces(many, many.size());
    ASSERT_EQ(split.frames.size(), 10'000u);
    EXPECT_EQ(split.frames.back(), "data: 9999");
    EXPECT_EQ(split.last, std::nullopt);

    // A rest of white space and line breaks is no frame; the splitter starts afresh after it.
    SSEFrameSplitter splitter;
    splitter.append(" \r\n\t\u3000", [](std::string_view) { ADD_FAILURE(); });
    EXPECT_EQ(splitter.finish(), std::nullopt);
    EXPECT_EQ(splitter.finish(), std::nullopt);
}

TEST(SSEFrameSplitter, DataIsTheTrimmedDataLinesJoinedByLineFeeds)
{
    // Data lines a, b, c and an empty one join to "a\nb\nc\n", the empty one accounting for the
    // final line feed. A field name counts in lower case at the very start of a line. No data line
    // gives nullopt, but an empty one gives an empty string.
    const struct {
        const char* name;
        std::string frame;
        std::optional<std::string> data;
    } cases[] = {
        {"one line", "data: {\"a\":1}", "{\"a\":1}"},
        {"blanks and Unicode blanks around", "data:\u00a0 x \t\u3000", "x"},
        {"several lines, CR, LF and CR LF", "data: a\rdata:b\r\ndata:  c\ndata:", "a\nb\nc\n"},
        {"other fields and comments", "event: e\nid: 1\n: ping\nData: no\n data: no\ndata: yes", "yes"},
        {"Unicode line separators stay in the line", "data: a\u2028b\u0085c", "a\u2028b\u0085c"},
        {"no data line", "event: e\n: ping", std::nullopt},
        {"an empty data line", "data:", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SSEFrameSplitter::data(c.frame), c.data);
    }
}
