#include "OrvaneCore/ContentWritingDirection.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(ContentWritingDirection, TheFirstAlphabeticCharacterDecides)
{
    using enum ContentWritingDirection;
    struct Case {
        std::string_view text;
        ContentWritingDirection direction;
    };
    const Case cases[] = {
        {"", leftToRight},
        {"12345", leftToRight},
        {"!? 42 -- \U0001F600 \u200F", leftToRight}, // no alphabetic character, a right-to-left mark included
        {"Hello", leftToRight},
        {"\u05E9\u05DC\u05D5\u05DD", rightToLeft},         // Hebrew
        {"\u0645\u0631\u062D\u0628\u0627", rightToLeft},   // Arabic
        {"2024: (\u05E9\u05DC\u05D5\u05DD)", rightToLeft}, // digits and punctuation first
        {"[1] \u00AB\u0645\u0631\u062D\u0628\u0627", rightToLeft},
        {"Shalom \u05E9\u05DC\u05D5\u05DD", leftToRight}, // Latin first, Hebrew after
        {"\u05D0 then Latin", rightToLeft},
        {"1 \u064E", rightToLeft},         // an Arabic vowel sign is alphabetic
        {"1 \u0301x \u05D0", leftToRight}, // a combining acute is not
        {"\u24B6 \u05D0", leftToRight},    // a circled Latin letter is alphabetic
        {"\u2160 \u05D0", leftToRight},    // so is a Roman numeral
        {"\u0660\u0661 abc", leftToRight}, // Arabic-Indic digits are not letters
        {"\u0590", leftToRight},           // unassigned, so not alphabetic
        {"1 \u08FF", rightToLeft},         // an alphabetic Arabic mark, last of the first range
        {"\uFB1D", rightToLeft},           // Hebrew yod with hiriq, first of its range
        {"\uFDFB", rightToLeft},           // Arabic ligature
        {"\uFE70", rightToLeft},           // Arabic fathatan isolated form
        {"\uFEFC", rightToLeft},           // last of the presentation forms
        {"\uFEFF\u05D0", rightToLeft},     // a byte order mark is passed over
        {"\uFF21", leftToRight},           // fullwidth A
        {"\U00010800", rightToLeft},       // Cypriot syllable
        {"\U00010FFF x", leftToRight},     // unassigned, passed over
        {"\U0001E900", rightToLeft},       // Adlam
        {"\U0001F000 x", leftToRight},
        {"\xFF\xFE\xD7\x90", rightToLeft}, // invalid bytes before a Hebrew letter
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::PrintToString(testCase.text));
        EXPECT_EQ(detectContentWritingDirection(testCase.text), testCase.direction);
    }
}
