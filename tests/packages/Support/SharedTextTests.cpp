/*
 * Checks that copies of a SharedText share one string, that comparison goes by content, and that a
 * default constructed one reads as empty.
 */
#include "Support/SharedText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

TEST(SharedText, CopiesHoldOneTextAndCompareByWhatTheySay)
{
    const SharedText answer(std::string(32 * 1024, 'a'));
    const SharedText copy = answer;
    // Equal addresses prove the sharing, which equal text alone would not.
    EXPECT_EQ(&copy.str(), &answer.str());
    EXPECT_EQ(copy, answer);
    EXPECT_EQ(SharedText("same words"), SharedText(std::string("same words")));
    EXPECT_FALSE(SharedText("one") == SharedText("other"));
    EXPECT_EQ(SharedText("text"), std::string_view("text"));
    EXPECT_EQ(SharedText("text"), std::string("text"));
    EXPECT_EQ(SharedText("text"), "text");

    const SharedText none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none, SharedText(""));
    // Converts implicitly to a string reference, which has to be valid without any text given.
    const std::string& read = none;
    EXPECT_EQ(read, "");
}
