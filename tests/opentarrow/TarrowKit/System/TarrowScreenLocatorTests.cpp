/*
 * Checks which screen a display preference leads to, at two levels. The first test feeds
 * resolveIndex plain candidate lists, with no screens involved. The fixture then asks the locator
 * about a listed set of screens, with a fake that ties screen names to display identities. Its
 * tests change the list, the main name or an identity between calls, and later expectations depend
 * on those changes, so the order of statements within a test matters.
 */
#include "TarrowKit/System/TarrowScreenLocator.h"
#include "TarrowSurface/TarrowScreens.h"

#include "FakeTarrowDisplayIdentities.h"

#include <gtest/gtest.h>

namespace {

using Candidate = TarrowScreenLocator::DisplayCandidate;
using Preference = TarrowDisplayPreference;

// Screens in a fixed order with a main screen chosen by name (or none).
class ListedScreens final : public TarrowScreens {
public:
    std::vector<TarrowScreen> list;
    QString mainName;

    std::vector<TarrowScreen> screens() const override { return list; }
    std::optional<TarrowScreen> mainScreen() const override
    {
        for (const TarrowScreen& screen : list) {
            if (screen.name == mainName) {
                return screen;
            }
        }
        // A non-empty name that is not in the list still gives a screen, one that carries only the
        // name. This lets a test present a main screen the list does not know; an empty name gives
        // no main screen.
        return mainName.isEmpty() ? std::nullopt : std::optional(TarrowScreen{.name = mainName});
    }
    // The callback is dropped, so changing the list notifies nobody; the tests ask the locator
    // again instead.
    Subscription observeParameterChanges(std::function<void()>) override { return {}; }
};

TarrowScreen screenNamed(const char* name, int left)
{
    // The visible frame starts 24 lower and is 24 shorter (24 + 776 = 800), so both frames end at
    // the same bottom edge.
    return TarrowScreen{.name = name, .frame = QRect(left, 0, 1000, 800), .visibleFrame = QRect(left, 24, 1000, 776)};
}

TEST(TarrowScreenLocatorTests, ResolveIndexFollowsThePreferenceWithItsFallbacks)
{
    const Candidate laptop{"LAPTOP", true};
    const Candidate external{"EXTERNAL", false};
    const Candidate other{"OTHER", false};
    const Candidate anonymous{std::nullopt, false};
    struct Case {
        const char* name;
        Preference preference;
        std::vector<Candidate> displays;
        // Index into displays; the rows also leave it out or let it point past the end.
        std::optional<std::size_t> mainIndex;
        std::optional<std::size_t> expected;
    };
    // The rows pin two fallback chains. A specific uuid falls back to the built-in display, then
    // the main index, then the first display; the main preference tries the main index, then the
    // built-in display, then the first. For example, "GONE" in {laptop, external} with main 1
    // gives 0, the laptop, while in {external, other} it gives 1, and 0 once there is no main
    // index.
    const Case cases[] = {
        {"no displays", Preference::builtIn(), {}, std::nullopt, std::nullopt},
        {"no displays, main", Preference::main(), {}, 0, std::nullopt},
        {"lid open, built-in", Preference::builtIn(), {laptop, external}, 1, 0},
        {"lid open, main", Preference::main(), {laptop, external}, 1, 1},
        {"lid open, specific external", Preference::specific("EXTERNAL"), {laptop, external}, 1, 1},
        {"specific unknown is built-in", Preference::specific("GONE"), {laptop, external}, 1, 0},
        {"specific without uuid is built-in",
         Preference{Preference::Mode::specific, std::nullopt},
         {laptop, external},
         1,
         0},
        {"uuids compare exactly", Preference::specific("external"), {laptop, external}, 1, 0},
        {"lid closed, built-in", Preference::builtIn(), {external, other}, 1, 1},
        {"lid closed, main", Preference::main(), {external, other}, 1, 1},
        {"lid closed, specific unknown", Preference::specific("GONE"), {external, other}, 1, 1},
        {"no main nor built-in, built-in", Preference::builtIn(), {external, other}, std::nullopt, 0},
        {"no main nor built-in, main", Preference::main(), {external, other}, std::nullopt, 0},
        {"no main nor built-in, specific", Preference::specific("GONE"), {external, other}, std::nullopt, 0},
        {"no main, main takes built-in", Preference::main(), {external, other, laptop}, std::nullopt, 2},
        {"a display without uuid never matches", Preference::specific("OTHER"), {anonymous, other}, std::nullopt, 1},
        {"the first of two equal uuids", Preference::specific("OTHER"), {external, other, other}, 0, 1},
        {"a main index past the list counts as none", Preference::main(), {external, other}, 5, 0},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(TarrowScreenLocator::resolveIndex(each.preference, each.displays, each.mainIndex), each.expected)
            << each.name;
    }
}

class TarrowScreenLocatorScreensTests : public testing::Test {
protected:
    void SetUp() override
    {
        // The main screen is the second and the built-in one the first, so the two preferences
        // give different answers and cannot be mixed up unnoticed.
        screens.list = {screenNamed("eDP-1", 0), screenNamed("HDMI-1", 1000), screenNamed("VIRTUAL-1", 2000)};
        screens.mainName = "HDMI-1";
        // Identities are keyed by screen name and stay set when a screen leaves the list, so a
        // removed screen must not be found through its identity.
        identities.set("eDP-1", {.id = 71, .uuid = "AAAA", .isBuiltIn = true, .name = "Built-in panel"});
        identities.set("HDMI-1", {.id = 72, .uuid = "BBBB", .isBuiltIn = false, .name = "DELL U2720Q"});
        // The third screen has no display id.
    }

    // Reduces the chosen screen to its name, with no value when the locator chose none.
    std::optional<QString> located(const Preference& preference) const
    {
        const std::optional<TarrowScreen> screen = TarrowScreenLocator::screen(preference, screens, identities);
        return screen ? std::optional(screen->name) : std::nullopt;
    }

    ListedScreens screens;
    FakeTarrowDisplayIdentities identities;
};

TEST_F(TarrowScreenLocatorScreensTests, ScreenMatchingReadsIdentitiesAndTheMainScreen)
{
    EXPECT_EQ(TarrowScreenLocator::builtInScreen(screens, identities), screens.list[0]);
    EXPECT_EQ(located(Preference::builtIn()), "eDP-1");
    EXPECT_EQ(located(Preference::main()), "HDMI-1");
    EXPECT_EQ(located(Preference::specific("BBBB")), "HDMI-1");
    // No identity has this uuid, and the answer is the built-in screen rather than the main one,
    // HDMI-1.
    EXPECT_EQ(located(Preference::specific("CCCC")), "eDP-1");

    // Lid closed: the built-in screen is gone, the main screen takes its place.
    screens.list.erase(screens.list.begin());
    EXPECT_EQ(located(Preference::builtIn()), "HDMI-1");
    EXPECT_EQ(located(Preference::main()), "HDMI-1");

    // A main screen that is not in the list counts as none: the first screen.
    screens.mainName = "DP-9";
    EXPECT_EQ(located(Preference::main()), "HDMI-1");
    // With the name empty, mainScreen() gives no value instead of an unlisted screen. The list is
    // still HDMI-1, VIRTUAL-1, neither of them built-in, so the first one is taken again.
    screens.mainName.clear();
    EXPECT_EQ(located(Preference::builtIn()), "HDMI-1");

    screens.list.clear();
    EXPECT_EQ(located(Preference::builtIn()), std::nullopt);
}

TEST_F(TarrowScreenLocatorScreensTests, AScreenWithoutIdentityIsNotListedButCanStillBeChosen)
{
    // The result follows the order of the screen list and leaves out VIRTUAL-1, for which no
    // identity was set.
    EXPECT_EQ(TarrowScreenLocator::connectedDisplays(screens, identities),
              (std::vector<TarrowScreenLocator::DisplayInfo>{{"AAAA", "Built-in panel", true},
                                                             {"BBBB", "DELL U2720Q", false}}));
    // A display that gives no identifier is not listed either.
    identities.set("HDMI-1", {.id = 72, .uuid = std::nullopt, .name = "DELL U2720Q"});
    // HDMI-1 keeps its id 72 but has lost its uuid, which leaves eDP-1 as the one entry.
    EXPECT_EQ(TarrowScreenLocator::connectedDisplays(screens, identities).size(), 1u);

    // From here no listed screen has a uuid: VIRTUAL-1 has no identity at all and HDMI-1 lost its
    // uuid above.
    screens.list = {screenNamed("VIRTUAL-1", 0), screenNamed("HDMI-1", 1000)};
    screens.mainName = "VIRTUAL-1";
    EXPECT_EQ(TarrowScreenLocator::displayID(screens.list[0], identities), std::nullopt);
    EXPECT_EQ(TarrowScreenLocator::uuid(screens.list[0], identities), std::nullopt);
    EXPECT_EQ(TarrowScreenLocator::builtInScreen(screens, identities), std::nullopt);
    // VIRTUAL-1 is both the main and the first screen, so the fallback reaches it without needing
    // an identity.
    EXPECT_EQ(located(Preference::builtIn()), "VIRTUAL-1");
    EXPECT_EQ(located(Preference::main()), "VIRTUAL-1");

    screens.list.clear();
    EXPECT_TRUE(TarrowScreenLocator::connectedDisplays(screens, identities).empty());
}

} // namespace
