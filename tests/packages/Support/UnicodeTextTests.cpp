/*
 * Pins how text is counted, cut, trimmed, split and folded by user-perceived characters and
 * Unicode classes instead of by bytes. The table tests walk rows of input and expected output and
 * put the input into the failure trace, so a new behaviour is covered by adding a row. Trimming,
 * splitting and classification rest on the same two sets, blanks within a line and those blanks
 * plus line breaks, so moving a code point between the sets has to be reflected in several tests.
 * The tests share no data and may run in any order.
 */
#include "Support/UnicodeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

TEST(UnicodeText, GraphemeCountCountsUserPerceivedCharacters)
{
    struct Case {
        std::string_view text;
        std::size_t count;
    };
    // Counts are clusters, not bytes or code points: the row with both spellings of the accented
    // word takes 12 bytes but counts 4 + 1 + 4 = 9. Regional indicators pair up from the left, so
    // three of them give one flag and one leftover, which is 2.
    const Case cases[] = {
        {"", 0},
        {"hello", 5},
        {"e\u0301", 1},                                                    // e + combining acute
        {"caf\u00e9 cafe\u0301", 9},                                       // precomposed and combining
        {"\r\n", 1},                                                       // one cluster
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1}, // family joined by ZWJ
        {"\U0001F44D\U0001F3FD", 1},                                       // thumbs up with skin tone
        {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 2},                   // two flags
        {"\U0001F1EB\U0001F1F7\U0001F1E9", 2},                             // a flag and a lone indicator
        {"\u65e5\u672c\u8a9e", 3},
        {"\u1100\u1161\u11A8", 1}, // conjoining Hangul jamo
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(graphemeCount(testCase.text), testCase.count);
    }
}

TEST(UnicodeText, TrimsRemoveTheirOwnSetFromBothEndsOnly)
{
    // One input is run through all three trims, so a row shows where their sets differ. A column
    // that still equals the input means that trim found nothing of its own at either end.
    struct Case {
        std::string_view input;
        std::string_view whitespace;            // trimmingWhitespace
        std::string_view whitespaceAndNewlines; // trimmingWhitespaceAndNewlines
        std::string_view spacesAndTabs;         // trimmingSpacesAndTabs
    };
    // Trimming stops at the first character outside the set, even if more trimmable ones lie
    // behind it. In the row of nothing but trimmable characters, trimmingWhitespace takes the
    // space, no-break space and tab in front, halts at the carriage return, then takes the last
    // space and halts at U+2028. The spaces-and-tabs trim already halts at the no-break space.
    const Case cases[] = {
        {"", "", "", ""},
        {"plain", "plain", "plain", "plain"},
        {"  a b  ", "a b", "a b", "a b"},
        {"\t a\t\tb \t", "a\t\tb", "a\t\tb", "a\t\tb"},
        {"\u00A0a\u00A0", "a", "a", "\u00A0a\u00A0"},             // no-break space
        {"\u3000\u2003a\u2009", "a", "a", "\u3000\u2003a\u2009"}, // ideographic, em and thin spaces
        {"\r\na b\r\n", "\r\na b\r\n", "a b", "\r\na b\r\n"},
        {" \n a \n ", "\n a \n", "a", "\n a \n"},
        {"\u2028a\u2029", "\u2028a\u2029", "a", "\u2028a\u2029"}, // line and paragraph separators
        {"\u0085a\u0085", "\u0085a\u0085", "a", "\u0085a\u0085"}, // next line
        {"\v\fa\v\f", "\v\fa\v\f", "a", "\v\fa\v\f"},
        {" a\u00A0\nb ", "a\u00A0\nb", "a\u00A0\nb", "a\u00A0\nb"},           // inner whitespace kept
        {" \u00A0\t\r\n\u2028 ", "\r\n\u2028", "", "\u00A0\t\r\n\u2028"},     // nothing but trimmable
        {"\u200Ba\u200B", "\u200Ba\u200B", "\u200Ba\u200B", "\u200Ba\u200B"}, // zero-width space is not a separator
        {" \u00e9 ", "\u00e9", "\u00e9", "\u00e9"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.input);
        EXPECT_EQ(trimmingWhitespace(testCase.input), testCase.whitespace);
        EXPECT_EQ(trimmingWhitespaceAndNewlines(testCase.input), testCase.whitespaceAndNewlines);
        EXPECT_EQ(trimmingSpacesAndTabs(testCase.input), testCase.spacesAndTabs);
    }
}

// Malformed bytes count as ordinary content: they end the trimming and come through unchanged,
// neither dropped nor replaced. Looking backwards from the end must therefore recognise a whole
// multi-byte blank without mistaking stray continuation bytes for one.
TEST(UnicodeText, TrimsLeaveInvalidUtf8BytesInPlace)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    // In the row starting with F0 9F 98, the complete U+2028 at the end goes first, then the
    // space, and the truncated sequence stops the trim. In the row starting with 80, the pair C2
    // A0 is removed as one no-break space while the lone 80 stays.
    const Case cases[] = {
        {" \xFF ", "\xFF"},
        {"\xC3 a \xA9", "\xC3 a \xA9"}, // a lone lead byte and a lone continuation byte
        {"  \xE2\x80 ", "\xE2\x80"},    // a truncated three-byte sequence at the end
        {" \x80\xC2\xA0", "\x80"},      // continuation byte before a no-break space
        {"\xC2\xA0\xC2 x", "\xC2 x"},   // no-break space, then a lead byte without its tail
        {"\xF0\x9F\x98 \xE2\x80\xA8", "\xF0\x9F\x98"},
        {"\xED\xA0\x80 ", "\xED\xA0\x80"}, // an encoded surrogate is no whitespace
    };
    for (const auto& testCase : cases) {
        // PrintToString escapes the malformed bytes, which keeps the trace readable.
        SCOPED_TRACE(testing::PrintToString(testCase.input));
        EXPECT_EQ(trimmingWhitespaceAndNewlines(testCase.input), testCase.expected);
    }
}

TEST(UnicodeText, WhitespaceClassification)
{
    // Blanks within a line belong to both sets, so the newline set is a superset of the whitespace
    // set.
    for (char32_t codePoint : {U' ', U'\t', U'\u00A0', U'\u2000', U'\u202F', U'\u3000'}) {
        // The cast makes the trace print the code point as a number; C++20 streams refuse a
        // char32_t.
        SCOPED_TRACE(static_cast<std::uint32_t>(codePoint));
        EXPECT_TRUE(isWhitespace(codePoint));
        EXPECT_TRUE(isWhitespaceOrNewline(codePoint));
    }
    // Vertical tab and form feed are grouped with the line breaks, which is why trimmingWhitespace
    // leaves them alone.
    for (char32_t codePoint : {U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u2028', U'\u2029'}) {
        SCOPED_TRACE(static_cast<std::uint32_t>(codePoint));
        EXPECT_FALSE(isWhitespace(codePoint));
        EXPECT_TRUE(isWhitespaceOrNewline(codePoint));
    }
    // Zero-width space and U+FEFF are invisible but in neither set. The last two values lie beyond
    // U+10FFFF, the highest code point, and must give false rather than fail or index out of a
    // table.
    for (char32_t codePoint : {U'a', U'\0', U'\u200B', U'\uFEFF', char32_t(0x110000), char32_t(0xFFFFFFFF)}) {
        SCOPED_TRACE(static_cast<std::uint32_t>(codePoint));
        EXPECT_FALSE(isWhitespace(codePoint));
        EXPECT_FALSE(isWhitespaceOrNewline(codePoint));
    }
}

TEST(UnicodeText, GraphemePrefixNeverCutsACharacter)
{
    struct Case {
        std::string_view text;
        std::size_t count;
        std::string_view prefix;
    };
    // The count is an upper limit: asking for 9 characters of a 5-character word returns the whole
    // word. A carriage return with its line feed is one character, so a count of 2 keeps three
    // bytes of the fourth kind of row, "a" and both line-break bytes.
    const Case cases[] = {
        {"hello", 3, "hel"},
        {"hello", 5, "hello"},
        {"hello", 9, "hello"},
        {"hello", 0, ""},
        {"cafe\u0301s", 4, "cafe\u0301"},                      // the mark stays with its letter
        {"\U0001F44D\U0001F3FDok", 1, "\U0001F44D\U0001F3FD"}, // emoji with skin tone
        {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 1, "\U0001F1EB\U0001F1F7"},
        {"a\r\nb", 2, "a\r\n"},
        {"", 4, ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(graphemePrefix(testCase.text, testCase.count), testCase.prefix);
    }
}

TEST(UnicodeText, GraphemePrefixWithinBytesKeepsWholeCharacters)
{
    struct Case {
        std::string_view text;
        std::size_t maximumBytes;
        std::string_view prefix;
    };
    // The limit is in bytes but the cut falls between clusters. Two 3-byte characters under a
    // limit of 5 leave one, 3 bytes long. A letter with two marks takes 1 + 2 + 2 = 5 bytes, so
    // under a limit of 3 nothing fits and the result is empty instead of a bare letter.
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"\u6771\u4eac", 5, "\u6771"},                                     // 3 bytes each
        {"e\u0301e\u0301", 4, "e\u0301"},                                  // a mark stays with its letter
        {"e\u0301\u0302x", 3, ""},                                         // the first character alone is too long
        {"\U0001F469\u200D\U0001F4BBz", 11, "\U0001F469\u200D\U0001F4BB"}, // one emoji of 11 bytes
        {"", 0, ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(graphemePrefixWithinBytes(testCase.text, testCase.maximumBytes), testCase.prefix);
    }
}

TEST(UnicodeText, LocalizedStandardContainsIgnoresCaseAndDiacritics)
{
    struct Case {
        std::string_view text;
        std::string_view part;
        bool contains;
    };
    // Both sides are folded, so an accent or capital may be in the text, in the query or in both.
    // Folding can change the length: the sharp s becomes "ss", which lets a 7-letter query match a
    // 6-letter word. Digits and punctuation still have to match exactly, as the two model numbers
    // show.
    const Case cases[] = {
        {"Gemini 2.5 Pro", "gem", true},
        {"Gemini 2.5 Pro", "PRO", true},
        {"Cr\u00e8me br\u00fbl\u00e9e", "creme brulee", true}, // precomposed text, plain query
        {"Creme", "cr\u00e8me", true},                         // accented query, plain text
        {"cafe\u0301", "caf\u00e9", true},                     // combining and precomposed forms
        {"Stra\u00dfe", "STRASSE", true},                      // full case folding
        {"\u0130stanbul", "istanbul", true},                   // dotted capital I, locale-free
        {"\u00c5ngstr\u00f6m", "angstrom", true},
        {"gpt-4o", "gpt-5", false},
        {"Claude", "", false}, // an empty part matches nothing
        {"", "a", false},
        {"\u65e5\u672c\u8a9e\u30e2\u30c7\u30eb", "\u30e2\u30c7\u30eb", true},
    };
    for (const auto& testCase : cases) {
        // The trace is built from string copies because two string_views cannot be joined with +.
        SCOPED_TRACE(std::string(testCase.text) + " / " + std::string(testCase.part));
        EXPECT_EQ(localizedStandardContains(testCase.text, testCase.part), testCase.contains);
    }
}

TEST(UnicodeText, SplittingAtWhitespaceAndNewlinesDropsEmptyPieces)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(splittingAtWhitespaceAndNewlines(""), Pieces{});
    EXPECT_EQ(splittingAtWhitespaceAndNewlines(" \t\n "), Pieces{});
    // A run of mixed blanks acts as one separator. The parentheses around the braced list keep its
    // commas from splitting the macro's arguments.
    EXPECT_EQ(splittingAtWhitespaceAndNewlines("  gpt\t\t5 \n mini "), (Pieces{"gpt", "5", "mini"}));
    // The separators are the wide set, including the no-break space, the line separator and the
    // ideographic space.
    EXPECT_EQ(splittingAtWhitespaceAndNewlines("a\u00a0b\u2028c\u3000d"), (Pieces{"a", "b", "c", "d"}));
    EXPECT_EQ(splittingAtWhitespaceAndNewlines("caf\u00e9"), Pieces{"caf\u00e9"});
}

// Pure ASCII input and input with other characters must fold to the same form, otherwise a plain
// query could miss text that holds a single accented letter.
TEST(UnicodeText, FoldedForSearchAgreesAcrossTheAsciiShortcut)
{
    EXPECT_EQ(foldedForSearch("GPT-4o Mini"), "gpt-4o mini");
    EXPECT_EQ(foldedForSearch("Cr\u00c8ME"), "creme");
    EXPECT_EQ(foldedForSearch("Stra\u00dfe"), "strasse");
    EXPECT_EQ(foldedForSearch("\u212a"), "k"); // the Kelvin sign folds into ASCII
    // The text is not ASCII but the query is, so the two sides meet only if both foldings end in
    // the same "kel".
    EXPECT_TRUE(localizedStandardContains("\u212aelvin", "KEL"));
}
