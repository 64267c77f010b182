/*
 * Exercises the state behind a searchable selection popover, without a view. A model takes the
 * sections and the selected value; appear() sets the first highlight, which hovering, arrow keys
 * and typing then move. Arrow keys also set a scroll target, while appearing and hovering do not.
 * press() reports whether the key was handled, which value was chosen and whether to dismiss, and
 * leaves acting on that to its caller.
 */
#include "DesignSystem/Selection/OrvaneSelectionPopoverModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Model = OrvaneSelectionPopoverModel<std::string>;
using Section = OrvaneSelectionSection<std::string>;
using Item = OrvaneSelectionItem<std::string>;

const TarrowSchemeColor sectionTint{QColor(0, 128, 0), QColor(0, 200, 0)};

// Each value doubles as its title and there are no search terms, so a query filters on the very
// strings that the expectations name.
Section section(std::string id, std::optional<std::string> title, std::vector<std::string> values)
{
    Section result{std::move(id), std::move(title), sectionTint, {}};
    for (auto& value : values) {
        result.items.push_back(Item{.value = value, .title = value, .icon = std::nullopt, .searchTerms = {}});
    }
    return result;
}

// a1 a2 a3 | b1 b2
std::vector<Section> twoSections()
{
    return {section("a", "Latest", {"alpha", "amber", "apple"}), section("b", "Previous", {"beta", "berry"})};
}

} // namespace

TEST(OrvaneSelectionPopoverModel, ListHeightFollowsRowsHeadersAndDividersWithinBounds)
{
    struct Case {
        const char* name;
        std::vector<Section> sections;
        int height;
    };
    // The heights fit 34 per row, 25 per title, 13 per divider and 16 fixed, held between 76 and
    // 360. Seven rows under two titles give 238 + 50 + 13 + 16 = 317; ten rows under one title
    // give 340 + 25 + 16 = 381, cut to 360. Empty sections still count their titles and divider:
    // 50 + 13 + 16 = 79.
    const Case cases[] = {
        {"one untitled item: 50 raised", {section("s", std::nullopt, {"x"})}, 76},
        {"3 and 4 items under titles",
         {section("a", "A", {"1", "2", "3"}), section("b", "B", {"4", "5", "6", "7"})},
         317},
        {"ten titled items: 381 lowered", {section("a", "A", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})}, 360},
        {"empty sections: headers and a divider", {section("a", "A", {}), section("b", "B", {})}, 79},
        {"no sections", {}, 76},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Model(testCase.sections, "").listHeight(), testCase.height);
    }
}

TEST(OrvaneSelectionPopoverModel, AppearingHighlightsTheSelectionElseTheFirstWithoutScrolling)
{
    Model selected(twoSections(), "berry");
    selected.appear();
    EXPECT_EQ(selected.highlightedValue(), "berry");
    EXPECT_EQ(selected.keyboardScrollTarget(), std::nullopt);

    // A selection that is not in the list falls back to the first item for the highlight only;
    // highlighting does not make that item the selected one.
    Model unknown(twoSections(), "gone");
    unknown.appear();
    EXPECT_EQ(unknown.highlightedValue(), "alpha");
    EXPECT_FALSE(unknown.isSelected("alpha"));

    Model empty({section("a", "A", {})}, "gone");
    empty.appear();
    EXPECT_EQ(empty.highlightedValue(), std::nullopt);
    // With no highlight there is nothing to choose, so Return is reported as not handled.
    EXPECT_FALSE(empty.press(OrvaneSelectionKey::return_).handled);
}

TEST(OrvaneSelectionPopoverModel, TypingKeepsAVisibleHighlightElseReconciles)
{
    Model model(twoSections(), "beta");
    model.appear();
    model.moveHighlight(1); // berry, now a scroll target
    ASSERT_EQ(model.highlightedValue(), "berry");

    model.setQuery("b"); // berry still shown: kept with its target
    EXPECT_EQ(model.highlightedValue(), "berry");
    EXPECT_EQ(model.keyboardScrollTarget(), "berry");

    // Once the highlighted item is filtered out, the selection is tried before the first visible
    // item. The scroll target goes too, since it named an item no longer shown.
    model.setQuery("bet"); // berry hidden, the selection shown
    EXPECT_EQ(model.highlightedValue(), "beta");
    EXPECT_EQ(model.keyboardScrollTarget(), std::nullopt);

    model.setQuery("ap"); // neither shown: the first
    EXPECT_EQ(model.highlightedValue(), "apple");

    model.setQuery("zzz"); // nothing shown
    EXPECT_EQ(model.highlightedValue(), std::nullopt);
    EXPECT_EQ(model.keyboardScrollTarget(), std::nullopt);
    // Arrow keys count as handled even with no rows to move through, unlike Return just below.
    EXPECT_TRUE(model.press(OrvaneSelectionKey::down).handled);
    EXPECT_EQ(model.highlightedValue(), std::nullopt);
    EXPECT_FALSE(model.press(OrvaneSelectionKey::return_).handled);

    // The highlight was empty after "zzz", so this also shows that it comes back when the items
    // do, and to the selection rather than to "alpha".
    model.setQuery("   "); // blank: everything, the selection highlighted
    EXPECT_EQ(model.visibleItems().size(), 5u);
    EXPECT_EQ(model.highlightedValue(), "beta");
}

TEST(OrvaneSelectionPopoverModel, ArrowKeysWrapAcrossSectionsAndSetTheScrollTarget)
{
    struct Case {
        const char* name;
        std::optional<std::string> hovered; // nothing highlighted when absent
        OrvaneSelectionKey key;
        std::string expected;
    };
    const Case cases[] = {
        {"down from nothing: first", std::nullopt, OrvaneSelectionKey::down, "alpha"},
        {"up from nothing: last", std::nullopt, OrvaneSelectionKey::up, "berry"},
        {"down on the last: first", "berry", OrvaneSelectionKey::down, "alpha"},
        {"up on the first: last", "alpha", OrvaneSelectionKey::up, "berry"},
        {"down into the next section", "apple", OrvaneSelectionKey::down, "beta"},
        {"up into the previous section", "beta", OrvaneSelectionKey::up, "apple"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // appear() is left out, so a case without a hovered value starts with no highlight
        // although "amber" is selected. The arrows therefore count from the highlight: down gives
        // "alpha", not "apple".
        Model model(twoSections(), "amber");
        if (testCase.hovered) {
            model.hover(*testCase.hovered);
        }
        EXPECT_TRUE(model.press(testCase.key).handled);
        EXPECT_EQ(model.highlightedValue(), testCase.expected);
        EXPECT_EQ(model.keyboardScrollTarget(), testCase.expected);
    }

    // With one row, wrapping in either direction lands on the same item.
    Model single({section("s", std::nullopt, {"only"})}, "");
    single.appear();
    single.press(OrvaneSelectionKey::down);
    EXPECT_EQ(single.highlightedValue(), "only");
    single.press(OrvaneSelectionKey::up);
    EXPECT_EQ(single.highlightedValue(), "only");
}

TEST(OrvaneSelectionPopoverModel, ReturnChoosesTheHighlightAndEscapeDismissesWithTextTyped)
{
    Model model(twoSections(), "alpha");
    model.appear();
    model.hover("beta"); // hovering moves the highlight without scrolling
    EXPECT_EQ(model.keyboardScrollTarget(), std::nullopt);
    // Return takes the highlighted "beta", not the selected "alpha". The result carries the choice
    // but does not ask to dismiss.
    const auto chosen = model.press(OrvaneSelectionKey::return_);
    EXPECT_TRUE(chosen.handled);
    EXPECT_EQ(chosen.chosen, "beta");
    EXPECT_FALSE(chosen.dismisses);

    model.setQuery("al");
    const auto escape = model.press(OrvaneSelectionKey::escape);
    EXPECT_TRUE(escape.handled);
    EXPECT_TRUE(escape.dismisses);
    EXPECT_EQ(escape.chosen, std::nullopt);
    EXPECT_EQ(model.query(), "al"); // the query is not cleared
}
