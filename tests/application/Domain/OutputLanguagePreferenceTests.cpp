/*
 * Pins the stored values, names and orders of the language and length choices. A stored value must
 * match exactly, while the default language is found by a looser match on the first preferred
 * language tag. The summary language is either one of the output languages or "same as source", so
 * its tests build on the order and names of the output languages. The order of allCases and the
 * order of the picker are separate and are checked apart.
 */
#include "Domain/OutputLanguagePreference.h"
#include "Domain/SummaryLanguagePreference.h"
#include "Domain/SummaryLengthPreference.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// Returns the display names in the order of the range, so that a picker order can be compared as a
// plain list of texts.
template <typename Range>
std::vector<std::string> names(const Range& values)
{
    std::vector<std::string> result;
    for (const auto& value : values) {
        // One type has displayName() as a member, the other has a free function. With if constexpr
        // the branch not taken is not instantiated, so each call has to compile for its own type
        // only.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, SummaryLanguagePreference>) {
            result.emplace_back(value.displayName());
        } else {
            result.emplace_back(displayName(value));
        }
    }
    return result;
}

} // namespace

TEST(OutputLanguagePreference, ListsSeventeenLanguagesWithExactRawValues)
{
    const auto& all = allCases<OutputLanguagePreference>();
    ASSERT_EQ(all.size(), 17u);
    std::vector<std::string> raws;
    for (OutputLanguagePreference language : all) {
        raws.emplace_back(rawValue(language));
        EXPECT_EQ(fromRawValue<OutputLanguagePreference>(rawValue(language)), language);
        // The name given to the prompt is the one shown to the user, so a changed label changes
        // the prompt as well.
        EXPECT_EQ(promptName(language), displayName(language));
    }
    // This also fixes the order of allCases, which the summary language test relies on by index.
    EXPECT_EQ(raws, (std::vector<std::string>{"en", "uk", "pl", "de", "fr", "es", "it", "pt", "ru", "nl", "ja",
                                              "zh-Hans", "ko", "he", "yi", "ar", "fa"}));
    EXPECT_EQ(promptName(OutputLanguagePreference::simplifiedChinese), "Chinese (Simplified)");

    // Nothing is trimmed, folded to lower case or shortened. "zh" is refused here, although the
    // default language accepts it as a tag.
    for (std::string_view raw : {"EN", "zh-hans", "zh", "english", "en-US", " en", ""}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(fromRawValue<OutputLanguagePreference>(raw), std::nullopt);
    }
}

TEST(OutputLanguagePreference, PickerPutsEnglishFirstThenSortsByName)
{
    // English is taken out of the alphabet and put first; the other sixteen follow by displayed
    // name, so Chinese stands under C whatever its stored value is.
    EXPECT_EQ(names(outputLanguagePickerCases()),
              (std::vector<std::string>{"English", "Arabic", "Chinese (Simplified)", "Dutch", "French", "German",
                                        "Hebrew", "Italian", "Japanese", "Korean", "Persian", "Polish", "Portuguese",
                                        "Russian", "Spanish", "Ukrainian", "Yiddish"}));
}

TEST(OutputLanguagePreference, DefaultFollowsTheFirstPreferredLanguage)
{
    using L = OutputLanguagePreference;
    struct Case {
        std::vector<std::string> preferred;
        L expected;
    };
    // Letter case is ignored and an underscore counts as a hyphen, so "ZH_hans_CN" matches. Every
    // Chinese tag in the table gives the simplified form, "zh-Hant-TW" included. Only the first
    // entry counts: with "nb-NO" before "de-DE" the answer is English, not German. An empty list
    // gives English too.
    const Case cases[] = {
        {{"pt-BR"}, L::portuguese},
        {{"uk_UA"}, L::ukrainian},
        {{"EN-gb"}, L::english},
        {{"zh-Hant-TW"}, L::simplifiedChinese},
        {{"zh"}, L::simplifiedChinese},
        {{"ZH_hans_CN"}, L::simplifiedChinese},
        {{"nb-NO", "de-DE"}, L::english},
        {{"en"}, L::english},
        {{}, L::english},
        {{"de-DE", "fr-FR"}, L::german},
        {{"fa"}, L::persian},
        {{"he-IL"}, L::hebrew},
        // The tag must continue with a hyphen, not merely start with the language's letters.
        {{"fil-PH"}, L::english},
        {{"ukr"}, L::english},
        {{"C"}, L::english},
        {{""}, L::english},
    };
    for (const Case& c : cases) {
        // front() must not be called on an empty vector, and one case has no preferred languages.
        SCOPED_TRACE(c.preferred.empty() ? std::string("(none)") : c.preferred.front());
        EXPECT_EQ(defaultOutputLanguage(c.preferred), c.expected);
    }
}

TEST(SummaryLanguagePreference, AcceptsSourceLanguagesAndOlderNames)
{
    struct Case {
        std::string_view raw;
        std::optional<std::string> stored;
    };
    // Two full names are still read, "english" and "ukrainian", and only in lower case. They come
    // back as codes, so a value read as "english" is written as "en" from then on. "french" is not
    // such a name and is refused.
    const Case cases[] = {
        {"source", "source"},      {"english", "en"},
        {"ukrainian", "uk"},       {"en", "en"},
        {"zh-Hans", "zh-Hans"},    {"fa", "fa"},
        {"Source", std::nullopt},  {"french", std::nullopt},
        {"English", std::nullopt}, {"zh-hans", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const auto preference = SummaryLanguagePreference::fromRawValue(c.raw);
        // Stops the test here if the two disagree, so that *c.stored below is read only when it
        // holds a value.
        ASSERT_EQ(preference.has_value(), c.stored.has_value());
        if (preference) {
            EXPECT_EQ(preference->rawValue(), *c.stored);
            EXPECT_EQ(preference->id(), *c.stored);
        }
    }
    EXPECT_EQ(SummaryLanguagePreference::fromRawValue("english"), SummaryLanguagePreference::fromRawValue("en"));
}

TEST(SummaryLanguagePreference, LabelsAndPickerOrder)
{
    EXPECT_EQ(SummaryLanguagePreference::source().displayName(), "Same as source");
    // Having no output language is what sets this choice apart from the others, so code that reads
    // outputLanguage() has to expect an empty value.
    EXPECT_EQ(SummaryLanguagePreference::source().outputLanguage(), std::nullopt);
    const auto persian = SummaryLanguagePreference::fromRawValue("fa");
    ASSERT_TRUE(persian);
    EXPECT_EQ(persian->displayName(), "Persian");
    EXPECT_EQ(persian->outputLanguage(), OutputLanguagePreference::persian);

    const auto& all = SummaryLanguagePreference::allCases();
    ASSERT_EQ(all.size(), 18u);
    EXPECT_EQ(all.front(), SummaryLanguagePreference::source());
    // Index 0 is "same as source", so every language sits one place later than in its own list:
    // English is at 1 here and at 0 there.
    for (std::size_t index = 1; index < all.size(); ++index) {
        EXPECT_EQ(all[index].outputLanguage(), allCases<OutputLanguagePreference>()[index - 1]);
    }
    // The set uses both the hash and the equality of the type. Its keeping all 18 shows that no
    // two choices compare equal.
    std::unordered_set<SummaryLanguagePreference> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 18u);

    // "Same as source" sorts by its label, between Russian and Spanish.
    EXPECT_EQ(names(SummaryLanguagePreference::pickerCases()),
              (std::vector<std::string>{"English", "Arabic", "Chinese (Simplified)", "Dutch", "French", "German",
                                        "Hebrew", "Italian", "Japanese", "Korean", "Persian", "Polish", "Portuguese",
                                        "Russian", "Same as source", "Spanish", "Ukrainian", "Yiddish"}));
    // The picker starts with English although allCases starts with "same as source", so the first
    // entry of one must not be taken for that of the other.
    EXPECT_EQ(SummaryLanguagePreference::pickerCases().front().rawValue(), "en");
}

TEST(SummaryLengthPreference, ParsesExactlyAndMatchesThePromptLength)
{
    // The enumerators end in an underscore because short and long are C++ keywords; the stored
    // text has none.
    EXPECT_EQ(fromRawValue<SummaryLengthPreference>("short"), SummaryLengthPreference::short_);
    EXPECT_EQ(fromRawValue<SummaryLengthPreference>("long"), SummaryLengthPreference::long_);
    for (std::string_view raw : {"Short", "LONG", "medium", ""}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(fromRawValue<SummaryLengthPreference>(raw), std::nullopt);
    }
    for (SummaryLengthPreference length : allCases<SummaryLengthPreference>()) {
        // The preference and the prompt length are two types tied together by equal raw values, so
        // renaming a value in one has to be matched in the other.
        EXPECT_EQ(rawValue(promptLength(length)), rawValue(length));
    }
}
