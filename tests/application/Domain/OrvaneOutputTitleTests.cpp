/*
 * Checks how a title is made from the text of an output. The first line that is not blank is
 * chosen, its leading hashes are cut, up to eight words are kept, and emphasis and code marks are
 * removed last. If no words are left once the hashes are gone, the title names the action instead.
 * The order of these steps decides most of the odd cases in the tables.
 */
#include "Domain/OrvaneOutputTitle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The kind of preferences is all that differs between a summary and a translation here, so the
// fallback title has to be told from it.
OrvaneOutput outputWithText(std::string text, OrvaneAction action = OrvaneAction::summarize)
{
    OrvanePromptPreferences preferences =
        action == OrvaneAction::summarize
            ? OrvanePromptPreferences{SummaryPromptPreferences{SummaryPromptLength::short_, "source", ""}}
            : OrvanePromptPreferences{TranslationPromptPreferences{"English"}};
    return OrvaneOutput{
        std::move(text),
        OrvaneGenerationMetadata{.providerIdentifier = "openAI", .promptVersion = 5, .promptPreferences = preferences},
        Date{1'700'000'000}};
}

} // namespace

TEST(OrvaneOutputTitle, TakesTheFirstWordsOfTheFirstNonEmptyLine)
{
    struct Case {
        std::string text;
        std::string title;
    };
    // Hashes are cut at the start only, so a closing run of them stays in the title. The
    // twelve-word line ends at "eight", and the line from a to j ends at h. Underscores and links
    // are left as they are.
    const Case cases[] = {
        {"# Heading\nBody text", "Heading"},
        {"###### Deep heading ######", "Deep heading ######"},
        {"#Word and more", "Word and more"},
        {"\n \t\n\u00A0\u3000 ## Title  \nLater", "Title"}, // blank lines and Unicode spaces
        {"Plain first line\nSecond", "Plain first line"},
        {"one two three four five six seven eight nine ten eleven twelve", "one two three four five six seven eight"},
        {"one   two \t  three", "one two \t three"}, // runs of blanks collapse; a tab is no blank
        {"**Key** point about `code` and *this*", "Key point about code and this"},
        {"**a** b c d e f g h i j", "a b c d e f g h"}, // marks go after the words are counted
        {"snake_case_name and [a link](https://example.com)", "snake_case_name and [a link](https://example.com)"},
        {"**", ""}, // only marks: empty, not the fallback
        {"## ** **", ""},
        {"First\r\nsecond line\r\nthird", "First\r\nsecond line\r\nthird"}, // CR LF splits no line
        {"a\r\n\nb", "a\r\n"},                                              // CR LF, then a lone line feed
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::PrintToString(testCase.text));
        EXPECT_EQ(OrvaneOutputTitle::extract(outputWithText(testCase.text)), testCase.title);
    }
}

TEST(OrvaneOutputTitle, FallsBackToTheActionWhenTheLineHasNoWords)
{
    struct Case {
        std::string text;
        OrvaneAction action;
        std::string title;
    };
    // The line is chosen before its hashes are cut. "###" is therefore the chosen line, leaves
    // nothing, and the text below it is not tried.
    const Case cases[] = {
        {"", OrvaneAction::summarize, "Orvane Summary"},
        {"", OrvaneAction::translate, "Orvane Translation"},
        {"   \t ", OrvaneAction::summarize, "Orvane Summary"},
        {"###\nText on a later line", OrvaneAction::translate, "Orvane Translation"},
        {"  ##   \nText", OrvaneAction::summarize, "Orvane Summary"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::PrintToString(testCase.text));
        EXPECT_EQ(OrvaneOutputTitle::extract(outputWithText(testCase.text, testCase.action)), testCase.title);
    }
}
