/*
 * Checks how Markdown is reduced to plain text, and how the latest output of a history item
 * becomes a cached preview. The first test runs the converter alone on a table of inputs; the
 * cache tests build items with the helpers below and ask for their previews. The preview storage
 * is static, so entries from one test can still be there in the next. The tests therefore compare
 * its total cost with a value taken just before, not with a fixed number.
 */
#include "Domain/MarkdownPlainText.h"
#include "Domain/OrvaneHistoryPreviewCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// generatedAt is in seconds. In the cache tests it decides which output of an item is the latest,
// and it is part of what a stored preview is found by.
OrvaneOutput summary(std::string text, double generatedAt)
{
    return OrvaneOutput{std::move(text),
                        OrvaneGenerationMetadata{
                            .providerIdentifier = "openAI",
                            .promptVersion = 5,
                            .promptPreferences = {SummaryPromptPreferences{SummaryPromptLength::short_, "source", ""}}},
                        Date{generatedAt}};
}

OrvaneOutput translation(std::string text, double generatedAt)
{
    return OrvaneOutput{std::move(text),
                        OrvaneGenerationMetadata{.providerIdentifier = "claude",
                                                 .promptVersion = 4,
                                                 .promptPreferences = {TranslationPromptPreferences{"German"}}},
                        Date{generatedAt}};
}

// The default argument draws a new id at each call, so two items share a stored preview only if
// the test passes the first one's id to the second.
OrvaneHistoryItem item(std::vector<OrvaneOutput> outputs, Uuid id = Uuid::random())
{
    return OrvaneHistoryItem(id, "**Copied** _source_", CopyMetadata{}, std::move(outputs), Date{1'700'000'000});
}

} // namespace

TEST(MarkdownPlainText, KeepsTheTextOfEveryBlockInOrderWithoutMarkupAndOneBlankBetweenBlocks)
{
    struct Case {
        std::string markdown;
        std::string plain;
    };
    // Blocks are joined by one blank, while line breaks inside code and hard breaks stay. The last
    // newline of a code block gives way to that blank when text follows ("y after") but stays at
    // the end of the text ("indented code\n"). Inline HTML loses its tags and keeps the words
    // between them; a whole HTML block disappears. The NUL case passes its length, 8, because the
    // string would otherwise end at the NUL.
    const Case cases[] = {
        {"", ""},
        {"# Title\n\nFirst paragraph.\n\nSecond.", "Title First paragraph. Second."},
        {"Setext\n======\nbody", "Setext body"},
        {"- one\n- two\n  - nested", "one two nested"},
        {"3. third\n4. fourth", "third fourth"},
        {"- [x] done\n- [ ] open", "done open"},
        {"> quoted *text*", "quoted text"},
        {"**bold**, *it*, __u__, ~~struck~~", "bold, it, u, struck"},
        {"[label](https://example.com \"title\") <https://example.org>", "label https://example.org"},
        {"![a picture](image.png)", "a picture"},
        {"`a*b*c`", "a*b*c"},
        {"```swift\nlet x = 1\n  y\n```\nafter", "let x = 1\n  y after"},
        {"    indented code", "indented code\n"},
        {"line one\nline two", "line one line two"},
        {"hard  \nbreak\\\nagain", "hard\nbreak\nagain"},
        {"a\n\n---\n\nb", "a b"},
        {"## Summary\n\nThe committee met.", "Summary The committee met."},
        {"> first\n>\n> second\n\n    code\n\nlast", "first second code last"},
        {"| h1 | h2 |\n|----|----|\n| c1 | c2 |", "h1 h2 c1 c2"},
        {"\\*not emphasis\\* \\# no heading", "*not emphasis* # no heading"},
        {"&amp; &copy; &ngE; &#35; &#x1F600; &#0; &bogus; &amp",
         "& \u00A9 \u2267\u0338 # \U0001F600 \uFFFD &bogus; &amp"},
        {"text <b>bold</b> text\n\n<div>\nblock\n</div>\n\nend", "text bold text end"},
        {std::string("nul\0char", 8), "nul\uFFFDchar"},
        {"\u05E9\u05DC\u05D5\u05DD **\u05E2\u05D5\u05DC\u05DD**", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"},
    };
    for (const auto& testCase : cases) {
        // PrintToString escapes line breaks, so a failing case is named on a single line.
        SCOPED_TRACE(testing::PrintToString(testCase.markdown));
        EXPECT_EQ(markdownPlainText(testCase.markdown), testCase.plain);
    }
}

TEST(OrvaneHistoryPreviewCache, AnItemWithoutOutputsPreviewsAsItsSourceTextUncached)
{
    const auto costBefore = OrvaneHistoryPreviewCache::storage().totalCost();
    EXPECT_EQ(OrvaneHistoryPreviewCache::preview(item({})), "**Copied** _source_");
    // The source came back with its marks still in place, and an unchanged cost shows that no
    // entry was made for it.
    EXPECT_EQ(OrvaneHistoryPreviewCache::storage().totalCost(), costBefore);
}

TEST(OrvaneHistoryPreviewCache, PreviewsTheLatestOutputOnceAndFollowsANewOne)
{
    const auto first = item(
        {summary("# Summary\n\n- **one**\n- two", 1'700'000'100), translation("*Older* translation", 1'700'000'050)});
    const auto costBefore = OrvaneHistoryPreviewCache::storage().totalCost();
    EXPECT_EQ(OrvaneHistoryPreviewCache::preview(first), "Summary one two");
    // An entry costs the size of its preview in bytes, not that of the Markdown: here 15.
    EXPECT_EQ(OrvaneHistoryPreviewCache::storage().totalCost(), costBefore + std::string("Summary one two").size());

    // The same item and generation time find the stored preview: the text is not parsed again.
    const auto sameKey = item({summary("Changed *text*", 1'700'000'100)}, first.id());
    // The old preview is the expected answer. An output whose text changes needs a new generation
    // time before its preview changes.
    EXPECT_EQ(OrvaneHistoryPreviewCache::preview(sameKey), "Summary one two");

    // Another item with the same dates has a preview of its own.
    EXPECT_EQ(OrvaneHistoryPreviewCache::preview(item({summary("Other *item*", 1'700'000'100)})), "Other item");

    // The translation is now 100.25 seconds newer than the summary, so the preview moves to it
    // although the item keeps its id.
    const auto updated = first.replacingOutput(translation("## Neue \u00DCbersetzung", 1'700'000'200.25));
    EXPECT_EQ(OrvaneHistoryPreviewCache::preview(updated), "Neue \u00DCbersetzung");
}

TEST(OrvaneHistoryPreviewCache, StorageHasTheProcessWideLimits)
{
    EXPECT_EQ(OrvaneHistoryPreviewCache::countLimit, 500u);
    // Costs are bytes of preview text, so this is 4 * 1024 * 1024, or 4 MiB of text.
    EXPECT_EQ(OrvaneHistoryPreviewCache::totalCostLimit, 4'194'304u);
}
