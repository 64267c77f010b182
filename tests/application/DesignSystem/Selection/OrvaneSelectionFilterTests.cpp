/*
 * Checks how a typed query narrows a list of sections to the items that match. A small catalogue
 * is filtered, and values() flattens the outcome to "section:value" strings, so that order,
 * membership and section are compared in one step. A blank query changes nothing; otherwise an
 * item stays only if all tokens are found in its title or search terms, and a section left without
 * items is dropped.
 */
#include "DesignSystem/Selection/OrvaneSelectionFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Section = OrvaneSelectionSection<std::string>;
using Item = OrvaneSelectionItem<std::string>;

const TarrowSchemeColor tint{QColor(0, 128, 0), QColor(0, 200, 0)};

Item item(std::string value, std::string title, std::vector<std::string> searchTerms = {})
{
    return Item{.value = std::move(value),
                .title = std::move(title),
                .icon = std::nullopt,
                .searchTerms = std::move(searchTerms)};
}

// The entries let a match come from one known place: "OpenAI" stands only in a search term,
// "brulee" only in an accented title, and "hidden-value" in neither its title nor a term.
std::vector<Section> catalogue()
{
    return {
        Section{"latest",
                "Latest",
                tint,
                {item("gemini-2.5-pro", "Gemini 2.5 Pro", {"gemini-2.5-pro", "Google Gemini"}),
                 item("claude-opus", "Claude Opus", {"claude-opus", "Claude"}),
                 item("creme", "Cr\u00e8me Br\u00fbl\u00e9e", {"creme"})}},
        Section{"previous",
                "Previous",
                tint,
                {item("gpt-4o", "GPT-4o", {"gpt-4o", "OpenAI"}), item("hidden-value", "Plain", {})}},
        Section{"empty", "Empty", tint, {}},
    };
}

// An empty section leaves no trace in this result, so a test that cares about one has to look at
// the sections themselves.
std::vector<std::string> values(const std::vector<Section>& sections)
{
    std::vector<std::string> result;
    for (const auto& section : sections) {
        for (const auto& shown : section.items) {
            result.push_back(section.id + ":" + shown.value);
        }
    }
    return result;
}

} // namespace

TEST(OrvaneSelectionFilter, ABlankQueryReturnsTheInputUnchanged)
{
    const auto input = catalogue();
    // The last query is U+3000, the ideographic space, so blank covers more than ASCII white
    // space.
    for (const std::string query : {"", "   ", "\t\n ", "\u3000"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(OrvaneSelectionFilter::sections(input, query), input); // the empty section too
    }
}

TEST(OrvaneSelectionFilter, EveryTokenMustMatchTitleOrSearchTerms)
{
    using Values = std::vector<std::string>;
    struct Case {
        std::string query;
        Values kept;
    };
    // A token may match inside a word: "o" is found in "Pro", "Opus" and "4o", but not in "Plain".
    // "gemini claude" keeps nothing because no single item holds both tokens.
    const Case cases[] = {
        {"gem", {"latest:gemini-2.5-pro"}},
        {"GEMINI", {"latest:gemini-2.5-pro"}},          // capitals
        {"creme brulee", {"latest:creme"}},             // accents in the title
        {"  pro   gemini ", {"latest:gemini-2.5-pro"}}, // split tokens, any order
        {"pro\tgoogle", {"latest:gemini-2.5-pro"}},     // one in the title, one in a term
        {"openai", {"previous:gpt-4o"}},                // a search term alone
        {"o", {"latest:gemini-2.5-pro", "latest:claude-opus", "previous:gpt-4o"}},
        {"hidden", {}}, // the value is never searched
        {"latest", {}}, // nor the section title
        {"gemini claude", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.query);
        const auto filtered = OrvaneSelectionFilter::sections(catalogue(), testCase.query);
        EXPECT_EQ(values(filtered), testCase.kept);
        for (const auto& section : filtered) {
            EXPECT_FALSE(section.items.empty()) << "sections without matches are dropped";
        }
    }
}

TEST(OrvaneSelectionFilter, KeptSectionsKeepTheirIdentityTitleAndTint)
{
    const auto filtered = OrvaneSelectionFilter::sections(catalogue(), "gpt");
    // An assertion that stops the test, as the lines below index the first section.
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0].id, "previous");
    EXPECT_EQ(filtered[0].title, "Previous");
    EXPECT_EQ(filtered[0].tint, tint);
}
