/*
 * Checks that malformed UTF-8 is detected and that its repair yields valid text, while well-formed
 * text passes through unchanged.
 */
#include "Support/UnicodeText.h"

#include <gtest/gtest.h>

TEST(Utf8Validity, TellsWellFormedTextAndRepairsTheRest)
{
    struct Case {
        std::string text;
        bool valid;
        std::string repaired;
    };
    // The literal holding FF is split before the "b" because a hex escape takes in every hex digit
    // after it, and b is one.
    const std::vector<Case> cases = {
        {"plain", true, "plain"},
        {"\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80", true, "\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80"},
        {"a\xff"
         "b",
         false,
         "a\xef\xbf\xbd"
         "b"},
        {"\xc3", false, "\xef\xbf\xbd"},
        {"\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},                                 // overlong "/"
        {"\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},                 // surrogate
        {"\xf4\x90\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // above U+10FFFF
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::PrintToString(testCase.text));
        EXPECT_EQ(isValidUtf8(testCase.text), testCase.valid);
        const auto repaired = replacingInvalidUtf8(testCase.text);
        // Holds for both kinds of row, so callers can pass repaired text on without testing it
        // again.
        EXPECT_TRUE(isValidUtf8(repaired));
        if (testCase.valid) {
            EXPECT_EQ(repaired, testCase.text);
        } else {
            // EF BF BD is U+FFFD, the replacement character, which must mark the spot instead of
            // the bad bytes vanishing.
            EXPECT_NE(repaired.find("\xef\xbf\xbd"), std::string::npos);
        }
    }
}
