#include "Support/HTTPBodyLineSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Breaks = HTTPBodyLineSplitter::LineBreaks;

std::vector<std::string> split(Breaks breaks, const std::vector<std::string>& reads)
{
    HTTPBodyLineSplitter splitter(breaks);
    std::vector<std::string> lines;
    const auto keep = [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    };
    for (const auto& read : reads) {
        splitter.append(read, keep);
    }
    splitter.finish(keep);
    return lines;
}

} // namespace

TEST(HTTPBodyLineSplitter, CutsLinesWhereverTheReadsEnd)
{
    struct Case {
        Breaks breaks;
        std::string body;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {Breaks::lineFeed, "a\nb\r\n\nc", {"a\n", "b\r\n", "\n", "c"}},
        {Breaks::lineFeed, "a\rb\n", {"a\rb\n"}},
        {Breaks::carriageReturnOrLineFeed, "a\r\nb\rc\nd\r", {"a\r\n", "b\r", "c\n", "d\r"}},
        {Breaks::carriageReturnOrLineFeed, "a\r\r\nb", {"a\r", "\r\n", "b"}},
        {Breaks::carriageReturnOrLineFeed, "\xc3\xa9\r\n\xe2\x80\xa8x\n", {"\xc3\xa9\r\n", "\xe2\x80\xa8x\n"}},
        {Breaks::lineFeed, "", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::PrintToString(testCase.body));
        EXPECT_EQ(split(testCase.breaks, {testCase.body}), testCase.expected);
        std::vector<std::string> bytes;
        for (char byte : testCase.body) {
            bytes.emplace_back(1, byte);
        }
        EXPECT_EQ(split(testCase.breaks, bytes), testCase.expected) << "one byte at a time";
        for (std::size_t cut = 1; cut < testCase.body.size(); ++cut) {
            EXPECT_EQ(split(testCase.breaks, {testCase.body.substr(0, cut), testCase.body.substr(cut)}),
                      testCase.expected)
                << "cut at " << cut;
        }
    }
}

TEST(HTTPBodyLineSplitter, StopsWhenAskedAndKeepsTheRest)
{
    HTTPBodyLineSplitter splitter(Breaks::lineFeed);
    std::vector<std::string> lines;
    EXPECT_FALSE(splitter.append("a\nstop\nb\n", [&](std::string_view line) {
        lines.emplace_back(line);
        return line != "stop\n";
    }));
    EXPECT_EQ(lines, (std::vector<std::string>{"a\n", "stop\n"}));
}
