/*
 * Checks three functions on Unicode text against tables: whether a code point is alphabetic, which
 * alphabetic code point comes first in a UTF-8 string, and how a code point is appended as UTF-8.
 * Bad input has defined results: surrogates and values past 0x10FFFF are not alphabetic and are
 * appended as U+FFFD, while malformed bytes in a string are passed over.
 */
#include "Support/UnicodeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

TEST(UnicodeAlphabetic, FollowsTheAlphabeticPropertyNotLetterCategories)
{
    struct Case {
        char32_t codePoint;
        bool alphabetic;
        // Names the general category and, where it decides, the extra property; shown when a check
        // fails.
        const char* what;
    };
    // The category alone does not settle the answer: of the Mn marks 0x05B4 is alphabetic and
    // 0x0301 is not, and of the So symbols 0x24B6 is and 0x1F600 is not. 0x24E9 and 0x24EA, like
    // 0x1F189 and 0x1F18A, lie on either side of a range's end, where an error by one would show.
    const Case cases[] = {
        {U'a', true, "Ll"},
        {U'Z', true, "Lu"},
        {0x01C5, true, "Lt: Dz with caron"},
        {0x02B0, true, "Lm: modifier small h"},
        {0x05D0, true, "Lo: Hebrew alef"},
        {0x0627, true, "Lo: Arabic alef"},
        {0x4E2D, true, "Lo: CJK ideograph"},
        {0x2160, true, "Nl: Roman numeral one"},
        {0x3007, true, "Nl: ideographic zero"},
        {0x10140, true, "Nl: Greek acrophonic fraction"},
        {0x0345, true, "Mn, Other_Alphabetic: combining Greek ypogegrammeni"},
        {0x05B4, true, "Mn, Other_Alphabetic: Hebrew hiriq"},
        {0x05C2, true, "Mn, Other_Alphabetic: Hebrew sin dot"},
        {0x0640, true, "Lm: Arabic tatweel"},
        {0x064E, true, "Mn, Other_Alphabetic: Arabic fatha"},
        {0x0670, true, "Mn, Other_Alphabetic: Arabic superscript alef"},
        {0x093E, true, "Mc, Other_Alphabetic: Devanagari sign aa"},
        {0x0BCC, true, "Mc, Other_Alphabetic: Tamil vowel sign au"},
        {0x24B6, true, "So, Other_Alphabetic: circled Latin capital A"},
        {0x24E9, true, "So, Other_Alphabetic: circled Latin small z"},
        {0x1F130, true, "So, Other_Alphabetic: squared Latin capital A"},
        {0x1F189, true, "So, Other_Alphabetic: negative squared Latin capital Z"},
        {0x1E947, true, "Mn, Other_Alphabetic: Adlam hamza (supplementary plane)"},
        {U'0', false, "Nd"},
        {0x0660, false, "Nd: Arabic-Indic zero"},
        {0x00BD, false, "No: one half"},
        {0x0301, false, "Mn without Other_Alphabetic: combining acute"},
        {0x0591, false, "Mn without Other_Alphabetic: Hebrew accent etnahta"},
        {0x24EA, false, "No: circled digit zero, just past the circled letters"},
        {0x1F18A, false, "So: just past the negative squared letters"},
        {U'-', false, "Pd"},
        {U' ', false, "Zs"},
        {0x200F, false, "Cf: right-to-left mark"},
        {0xFEFF, false, "Cf: zero width no-break space"},
        {0x1F600, false, "So: emoji"},
        {0xD800, false, "Cs: surrogate"},
        {0xE000, false, "Co: private use"},
        {0x110000, false, "past the last code point"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Converted to an integer for the message, so that the failure prints the code point as a
        // hexadecimal number.
        EXPECT_EQ(isAlphabetic(testCase.codePoint), testCase.alphabetic)
            << std::hex << std::uint32_t(testCase.codePoint);
    }
}

TEST(UnicodeAlphabetic, FirstAlphabeticCodePointSkipsEverythingElseAndInvalidBytes)
{
    struct Case {
        std::string text;
        std::optional<char32_t> first;
    };
    // Decoded without a check for overlong forms, C1 81 would give 0x41, the letter A, instead of
    // y. ED A0 80 would give the surrogate 0xD800. F0 9F 98 lacks its fourth byte, so decoding
    // must not run past the end of the string.
    const Case cases[] = {
        {"", std::nullopt},
        {"123 ... !? \U0001F600", std::nullopt},
        {"42) \u05E9\u05DC\u05D5\u05DD", 0x05E9},
        {"\u0301\u064Eb", 0x064E},      // a combining acute is passed over, a fatha is not
        {"\xFF\xC3 x", U'x'},           // invalid lead bytes
        {"\xC1\x81 y", U'y'},           // an overlong "A"
        {"\xED\xA0\x80z", U'z'},        // an encoded surrogate
        {"\xF0\x9F\x98", std::nullopt}, // a truncated sequence
        {"\u24D0bc", 0x24D0},           // a circled letter
    };
    for (const auto& testCase : cases) {
        // PrintToString escapes unprintable bytes, which keeps invalid UTF-8 readable in the
        // trace.
        SCOPED_TRACE(testing::PrintToString(testCase.text));
        EXPECT_EQ(firstAlphabeticCodePoint(testCase.text), testCase.first);
    }
}

TEST(UnicodeAlphabetic, AppendUtf8EncodesEveryLengthAndReplacesWhatIsNoCharacter)
{
    struct Case {
        char32_t codePoint;
        std::string_view encoded;
    };
    // The first four rows need one, two, three and four bytes, and 0x10FFFF is the last code point
    // there is. The value right after it and a surrogate become U+FFFD instead of being dropped.
    const Case cases[] = {
        {U'A', "A"},
        {0x00E9, "\u00E9"},
        {0x20AC, "\u20AC"},
        {0x1F600, "\U0001F600"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\uFFFD"},
        {0x110000, "\uFFFD"},
    };
    for (const auto& testCase : cases) {
        // Starting from a nonempty string shows that the function appends and leaves what is there
        // alone.
        std::string text = "<";
        appendUtf8(text, testCase.codePoint);
        EXPECT_EQ(text, "<" + std::string(testCase.encoded)) << std::hex << std::uint32_t(testCase.codePoint);
    }
}
