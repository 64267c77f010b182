/*
 * Checks the rules that history values keep in memory: how actions are parsed, what counts as
 * equal, and how an item orders its outputs and dates itself. An item holds at most one output per
 * action, summary first, and both its constructor and replacingOutput keep to that. Items are not
 * edited in place; replacingOutput returns a new one, which the tests compare with the old.
 */
#include "HistoryFixtures.h"

#include <gtest/gtest.h>

namespace {

// Seconds since midnight: 10 * 3600 = 36,000, and five minutes more make 36,300.
constexpr double ten = 36'000;     // 10:00
constexpr double tenFive = 36'300; // 10:05

std::vector<OrvaneAction> actionsOf(const OrvaneHistoryItem& item)
{
    std::vector<OrvaneAction> actions;
    for (const auto& output : item.outputs()) {
        actions.push_back(output.action());
    }
    return actions;
}

} // namespace

TEST(OrvaneAction, ParsesOnlyTheExactRawValues)
{
    EXPECT_EQ(fromRawValue<OrvaneAction>("summarize"), OrvaneAction::summarize);
    EXPECT_EQ(fromRawValue<OrvaneAction>("translate"), OrvaneAction::translate);
    // Near misses in case, an empty text and a related word must give no value rather than a
    // closest match.
    for (const char* raw : {"Summarize", "TRANSLATE", "", "summary"}) {
        EXPECT_EQ(fromRawValue<OrvaneAction>(raw), std::nullopt) << raw;
    }
    EXPECT_EQ(allCases<OrvaneAction>()[0], OrvaneAction::summarize);
}

TEST(OrvaneGenerationMetadata, EqualityCoversTheCaseAndTheOptionalFields)
{
    auto summary = summaryMetadata();
    auto translation = summary;
    // Just the preferences change, so the inequality can come from nothing else. The action
    // follows from which kind of preferences is held.
    translation.promptPreferences = {TranslationPromptPreferences{"source"}};
    EXPECT_NE(summary, translation);
    EXPECT_EQ(translation.promptPreferences.action(), OrvaneAction::translate);

    auto withoutModel = summary;
    withoutModel.modelIdentifier.reset();
    EXPECT_NE(summary, withoutModel);
    EXPECT_EQ(summary, summaryMetadata());
}

TEST(OrvaneOutput, EqualityIsTextMetadataAndDateOnly)
{
    const auto output = summaryAt(ten);
    auto cutShort = output;
    // The finish reason takes no part in equality, so a test about it has to read the field
    // itself; comparing outputs or items would not notice a difference.
    cutShort.finishReason = OrvaneFinishReason::length;
    EXPECT_EQ(output, cutShort);
    // Both items need the same identifier here, or the random default would make them differ for
    // another reason.
    EXPECT_EQ(itemAt(ten, {output}, std::nullopt, uuid("00000000-0000-0000-0000-000000000001")),
              itemAt(ten, {cutShort}, std::nullopt, uuid("00000000-0000-0000-0000-000000000001")));

    EXPECT_NE(output, summaryAt(ten, "Another summary."));
    EXPECT_NE(output, summaryAt(tenFive));
    auto otherModel = output;
    otherModel.generationMetadata = summaryMetadata("gpt-5.4-mini");
    EXPECT_NE(output, otherModel);
}

TEST(OrvaneHistoryItem, KeepsTheNewestOutputPerActionSummaryFirst)
{
    struct Case {
        const char* name;
        std::vector<OrvaneOutput> outputs;
        std::vector<OrvaneOutput> expected;
    };
    const std::vector<Case> cases = {
        {"older first", {summaryAt(ten, "old"), summaryAt(tenFive, "new")}, {summaryAt(tenFive, "new")}},
        {"newer first", {summaryAt(tenFive, "new"), summaryAt(ten, "old")}, {summaryAt(tenFive, "new")}},
        {"same date: later in list", {summaryAt(ten, "first"), summaryAt(ten, "second")}, {summaryAt(ten, "second")}},
        {"translation before summary", {translationAt(ten), summaryAt(ten)}, {summaryAt(ten), translationAt(ten)}},
        {"two summaries and a translation",
         {summaryAt(tenFive, "new"), translationAt(ten), summaryAt(ten, "old")},
         {summaryAt(tenFive, "new"), translationAt(ten)}},
    };
    // The later date wins wherever it stands in the list. On equal dates the later entry wins, so
    // "second" replaces "first".
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(itemAt(0, testCase.outputs).outputs(), testCase.expected);
    }
}

TEST(OrvaneHistoryItem, UpdatedAtIsTheLatestOfTheGivenDateAndTheOutputs)
{
    EXPECT_EQ(itemAt(100).updatedAt(), Date{100});
    EXPECT_EQ(itemAt(100, {}, 150).updatedAt(), Date{150});
    // The latest date wins: 100, 150 and an output at 200 give 200, while a given 250 stays 250.
    // An output dated before the item, 50 against 100, does not pull the date back.
    EXPECT_EQ(itemAt(100, {summaryAt(200)}, 150).updatedAt(), Date{200});
    EXPECT_EQ(itemAt(100, {summaryAt(200)}, 250).updatedAt(), Date{250});
    EXPECT_EQ(itemAt(100, {summaryAt(50)}).updatedAt(), Date{100});
}

TEST(OrvaneHistoryItem, ReplacingOutputKeepsTheOtherActionAndDatesTheItemByItsOutputs)
{
    // The given 900 is later than any output, which lets the test see whether it survives a
    // replacement.
    const auto item = itemAt(100, {summaryAt(200, "old summary")}, 900);

    const auto withTranslation = item.replacingOutput(translationAt(300));
    EXPECT_EQ(actionsOf(withTranslation), (std::vector{OrvaneAction::summarize, OrvaneAction::translate}));
    EXPECT_EQ(withTranslation.updatedAt(), Date{300}) << "the previous, later updatedAt plays no part";
    EXPECT_EQ(withTranslation.id(), item.id());
    EXPECT_EQ(withTranslation.createdAt(), item.createdAt());

    // The new summary at 250 is older than the translation at 300, so the item stays at 300.
    const auto replaced = withTranslation.replacingOutput(summaryAt(250, "new summary"));
    EXPECT_EQ(replaced.output(OrvaneAction::summarize)->text, "new summary");
    EXPECT_EQ(replaced.output(OrvaneAction::translate), translationAt(300));
    EXPECT_EQ(replaced.updatedAt(), Date{300});
}

TEST(OrvaneHistoryItem, LooksUpOutputs)
{
    EXPECT_EQ(itemAt(0).latestOutput(), std::nullopt);
    EXPECT_EQ(itemAt(0, {summaryAt(10)}).output(OrvaneAction::translate), std::nullopt);
    // On equal dates the summary is the latest output, although the translation was listed first.
    EXPECT_EQ(itemAt(0, {translationAt(10), summaryAt(10)}).latestOutput()->action(), OrvaneAction::summarize);
    EXPECT_EQ(itemAt(0, {translationAt(20), summaryAt(10)}).latestOutput()->action(), OrvaneAction::translate);
}
