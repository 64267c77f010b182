/*
 * Tests the built-in settings surface from its rules down to its widgets. The first tests check
 * plain functions, mostly in tables: which groups a configuration gives and which start open,
 * which blocks and texts show, how strengths map to the slider, and the tints and heights. The
 * rest use a fixture with a shown panel, an AppState on in-memory defaults, an environment
 * carrying the services, and a clock moved by hand. They act on real widgets and then read back
 * the state, the recorded calls, the count of published preferences or the rebuilt rows.
 */
#include "../../System/FakeTarrowDisplayIdentities.h"
#include "TarrowKit/App/AppServices.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"
#include "TarrowKit/App/TarrowPresentationPinningKey.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/App/Views/Layout/TarrowExpandedView.h"
#include "TarrowKit/App/Views/Settings/DisplaySettingsSection.h"
#include "TarrowKit/App/Views/Settings/SettingsAboutCard.h"
#include "TarrowKit/App/Views/Settings/SettingsAboutCardModel.h"
#include "TarrowKit/App/Views/Controls/SettingsAccentSwatch.h"
#include "TarrowKit/App/Views/Settings/SettingsDataCommandRow.h"
#include "TarrowKit/App/Views/Settings/SettingsDisclosureSection.h"
#include "TarrowKit/App/Views/Settings/SettingsGroupContent.h"
#include "TarrowKit/App/Views/Settings/SettingsSectionLabel.h"
#include "TarrowKit/App/Views/Settings/SettingsShortcutRow.h"
#include "TarrowKit/App/Views/Settings/SettingsView.h"
#include "TarrowKit/App/Views/Settings/SettingsViewModel.h"
#include "TarrowKit/App/Views/Settings/TarrowAppearanceSettingsModel.h"
#include "TarrowKit/App/Views/Settings/TarrowAppearanceSettingsSection.h"
#include "TarrowKit/App/Views/Settings/TarrowSegmentedPicker.h"
#include "TarrowKit/App/Views/Shared/SettingActionLine.h"
#include "TarrowSurface/TarrowHaptics.h"
#include "TarrowSurface/TarrowScreens.h"
#include "fake/InMemoryUserDefaults.h"

#include "ManualTime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using Item = TarrowBuiltInSettingsItem;
using GroupItem = TarrowSettingsGroupItem;
namespace Appearance = TarrowAppearanceSettingsModel;

std::vector<std::string> groupIDs(const std::vector<TarrowSettingsGroup>& groups)
{
    std::vector<std::string> ids;
    for (const TarrowSettingsGroup& group : groups) {
        ids.push_back(group.id);
    }
    return ids;
}

// The usual start for a set of hidden items: with these hidden no built-in group is left, and a
// test erases the items it wants to keep.
std::set<Item> everyBuiltInItem()
{
    return {EnumCases<Item>::values.begin(), EnumCases<Item>::values.end()};
}

// Without an id the section's title serves as its group id, as the "Extras" row below expects.
TarrowSettingsSection namedHostSection(std::optional<std::string> id, std::string title)
{
    return TarrowSettingsSection::make(std::move(id), std::move(title),
                                       [] { return std::make_unique<QLabel>("host content"); });
}

TEST(BuiltInSettingsResolutionTests, GroupsAndTheOpenSetFollowTheConfiguration)
{
    const std::set<Item> appearance{Item::theme, Item::surface, Item::layout, Item::accent, Item::backdropStrength};
    std::set<Item> allButDisplay = everyBuiltInItem();
    // The set lists hidden items, so erasing display leaves it as the one built-in item that
    // shows.
    allButDisplay.erase(Item::display);
    const std::vector<TarrowSettingsSection> two{namedHostSection("sync", "Sync"), namedHostSection("labs", "Labs")};
    const struct {
        const char* name;
        TarrowBuiltInSettingsConfiguration configuration;
        std::vector<TarrowSettingsSection> sections;
        std::vector<std::string> groups;
        // The ids that start open. Unless configured, this is the first group in which something
        // shows, so hiding the appearance items moves it to "Display". A configured set is used in
        // place of that rule, even when nothing is in it.
        std::set<std::string> open;
    } cases[] = {
        {"defaults", {}, {}, {"Appearance", "Display", "Shortcut & tarrow", "Data", "About"}, {"Appearance"}},
        {"display hidden", {{Item::display}}, {}, {"Appearance", "Shortcut & tarrow", "Data", "About"}, {"Appearance"}},
        {"appearance hidden", {appearance}, {}, {"Display", "Shortcut & tarrow", "Data", "About"}, {"Display"}},
        {"all hidden, two host sections", {everyBuiltInItem()}, two, {"sync", "labs"}, {"sync"}},
        {"all hidden, no host section", {everyBuiltInItem()}, {}, {}, {}},
        {"host sections before About even with items hidden",
         {{Item::theme}},
         two,
         {"Appearance", "Display", "Shortcut & tarrow", "Data", "sync", "labs", "About"},
         {"Appearance"}},
        {"an id-less host section",
         {everyBuiltInItem()},
         {namedHostSection(std::nullopt, "Extras")},
         {"Extras"},
         {"Extras"}},
        {"configured groups: hidden and unknown items are kept but never open",
         {allButDisplay,
          std::vector<TarrowSettingsGroup>{
              {"Hidden only", "Hidden only", {GroupItem::builtIn(Item::theme)}},
              {"Unknown", "Unknown", {GroupItem::hostSection("nowhere")}},
              {"Mixed", "Mixed", {GroupItem::hostSection("nowhere"), GroupItem::builtIn(Item::display)}}}},
         {},
         {"Hidden only", "Unknown", "Mixed"},
         {"Mixed"}},
        {"an empty configured open set",
         {{}, std::nullopt, std::set<std::string>{}},
         {},
         {"Appearance", "Display", "Shortcut & tarrow", "Data", "About"},
         {}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(groupIDs(row.configuration.resolvedGroups(row.sections)), row.groups) << row.name;
        EXPECT_EQ(row.configuration.resolvedInitiallyExpandedGroupIDs(row.sections), row.open) << row.name;
    }
    const TarrowBuiltInSettingsConfiguration defaults;
    const auto groups = defaults.resolvedGroups(two);
    // Two host sections push About from place 4 to place 6: Appearance, Display, the shortcut
    // group and Data take 0 to 3, then "sync" is 4 and "labs" is 5.
    EXPECT_EQ(groups[4].title, "Sync");
    EXPECT_EQ(groups[4].items, std::vector<GroupItem>{GroupItem::hostSection("sync")});
    EXPECT_EQ(groups[2].items,
              (std::vector<GroupItem>{GroupItem::builtIn(Item::globalShortcut), GroupItem::builtIn(Item::stayExpanded),
                                      GroupItem::builtIn(Item::hapticFeedback)}));
}

TEST(BuiltInSettingsModelTests, AppearanceBlocksTextsAndWrites)
{
    TarrowAppearancePreferences solid;
    TarrowAppearancePreferences glass;
    glass.surfaceStyle = TarrowSurfaceStyle::liquidGlass;
    using Block = Appearance::Block;
    // This too is a set of hidden items, so in spite of its name it holds the items other than the
    // strength; what remains to show is the strength alone.
    std::set<Item> onlyStrength = everyBuiltInItem();
    onlyStrength.erase(Item::backdropStrength);
    EXPECT_EQ(Appearance::blocks({}, solid),
              (std::vector<Block>{Block::theme, Block::surface, Block::layout, Block::accent}));
    EXPECT_EQ(Appearance::blocks({}, glass),
              (std::vector<Block>{Block::theme, Block::surface, Block::layout, Block::accent, Block::strength}));
    // Hiding and the surface style both have a say: on a solid surface the strength block stays
    // away even when it is the one item not hidden.
    EXPECT_TRUE(Appearance::blocks(onlyStrength, solid).empty());
    EXPECT_EQ(Appearance::blocks(onlyStrength, glass), std::vector<Block>{Block::strength});
    EXPECT_TRUE(Appearance::blocks(everyBuiltInItem(), glass).empty());

    EXPECT_EQ(Appearance::strengthLabel(TarrowSurfaceStyle::translucent), "Translucency strength");
    EXPECT_EQ(Appearance::strengthLabel(TarrowSurfaceStyle::liquidGlass), "Glass strength");
    EXPECT_EQ(Appearance::themeOptions(), (QStringList{"Match System", "Dark", "Light"}));
    EXPECT_EQ(Appearance::layoutOptions(), (QStringList{"Auto", "Top edge", "Floating"}));
    EXPECT_EQ(Appearance::presentationDescription(TarrowPresentation::notch),
              "Notch always uses the notch shape, even on a display without one.");
    EXPECT_EQ(Appearance::presentationDescription(TarrowPresentation::floating),
              "Floating always shows a free-standing panel at the top of the screen.");
    EXPECT_EQ(Appearance::surfaceDescription(TarrowSurfaceStyle::solid),
              "Solid paints the chrome in one flat color — true black on dark, true white on light.");

    // A stored strength is held between 0.15 and 1.0: 0.0 becomes 0.15 and 1.7 becomes 1.0, while
    // the values between pass unchanged.
    for (const auto& [given, stored] : {std::pair{0.0, 0.15}, {0.15, 0.15}, {0.5, 0.5}, {1.0, 1.0}, {1.7, 1.0}}) {
        EXPECT_EQ(Appearance::withStrength(glass, given).backdropStrength, stored) << given;
    }
    // The slider's 0 to 1000 covers 0.35 to 1.0 in a straight line: 500 gives 0.35 + 0.5 * 0.65 =
    // 0.675. The way back must land on the same whole number.
    for (const auto& [value, strength] : {std::pair{0, 0.35}, {1000, 1.0}, {500, 0.675}}) {
        EXPECT_DOUBLE_EQ(Appearance::strengthForSliderValue(value), strength);
        EXPECT_EQ(Appearance::sliderValueForStrength(strength), value);
    }
    // 0.2 can be stored, as the lower limit there is 0.15, yet the slider begins at 0.35. It is
    // shown at 0, and a later test checks that showing it does not write 0.35 back.
    EXPECT_EQ(Appearance::sliderValueForStrength(0.2), 0) << "below the slider's range it sits at its start";
}

TEST(BuiltInSettingsModelTests, CommandTintsVersionTaglineAndHeights)
{
    TarrowResolvedTheme theme;
    theme.accent = QColor(1, 2, 3);
    theme.headerInactiveIcon = QColor(4, 5, 6);
    theme.primaryLabel = QColor(7, 8, 9);
    theme.quaternaryLabel = QColor(10, 11, 12);
    // The red of the dark scheme. The icon uses it at 92 percent opacity and the title at 95; the
    // light scheme has a red of its own, checked after the table.
    QColor red = QColor(0xFF, 0x45, 0x3A);
    QColor redIcon = red;
    redIcon.setAlphaF(0.92f);
    QColor redTitle = red;
    redTitle.setAlphaF(0.95f);
    using Style = SettingsDataCommandStyle;
    using Tints = SettingsDataCommandTints;
    const struct {
        Style style;
        bool hovering;
        // Under the pointer a standard row turns wholly to the accent, while a destructive row
        // keeps its red icon and title and changes just the third tint.
        Tints expected;
    } cases[] = {
        {Style::standard, false, {theme.headerInactiveIcon, theme.primaryLabel, theme.quaternaryLabel}},
        {Style::standard, true, {theme.accent, theme.accent, theme.accent}},
        {Style::destructive, false, {redIcon, redTitle, theme.quaternaryLabel}},
        {Style::destructive, true, {redIcon, redTitle, redIcon}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(Tints::of(row.style, row.hovering, theme, TarrowAppearance::dark), row.expected)
            << static_cast<int>(row.style) << row.hovering;
    }
    EXPECT_EQ(Tints::systemRed(TarrowAppearance::light), QColor(0xFF, 0x3B, 0x30));

    EXPECT_EQ(SettingsAboutCardModel::version(std::nullopt), "0.1.0");
    EXPECT_EQ(SettingsAboutCardModel::version(QString("")), "");
    EXPECT_EQ(SettingsAboutCardModel::version(QString("2.4.1")), "2.4.1");
    TarrowHostBranding branding;
    EXPECT_EQ(SettingsAboutCardModel::tagline(branding),
              "A demo panel app built with OpenTarrow, an open-source framework for Linux panel apps.");
    branding.hostTagline = "Summaries of what you copy.";
    EXPECT_EQ(SettingsAboutCardModel::tagline(branding), "Summaries of what you copy.");

    const auto screenOf = [](int visibleHeight) {
        TarrowScreen screen;
        screen.visibleFrame = QRect(0, 0, 1600, visibleHeight);
        return std::optional(screen);
    };
    // With no screen, or one without height, the limit is 340. A height of 1000 gives 360, which
    // is 36 percent; the same share of 1440 would be about 518, so the 440 expected there is a
    // ceiling.
    EXPECT_EQ(SettingsViewModel::scrollMaxHeight(std::nullopt), 340);
    EXPECT_EQ(SettingsViewModel::scrollMaxHeight(screenOf(0)), 340);
    EXPECT_DOUBLE_EQ(SettingsViewModel::scrollMaxHeight(screenOf(1000)), 360);
    EXPECT_EQ(SettingsViewModel::scrollMaxHeight(screenOf(1440)), 440);
}

// One screen of a given visible height.
class SettingsTestScreen final : public TarrowScreens {
public:
    TarrowScreen screen;
    std::vector<TarrowScreen> screens() const override { return {screen}; }
    std::optional<TarrowScreen> mainScreen() const override { return screen; }
    // Drops the callback, so a change of screen is never announced here; a test has to set the
    // screen up before it builds the surface.
    Subscription observeParameterChanges(std::function<void()>) override { return {}; }
};

struct SettingsTestHaptics final : TarrowHaptics {
    int levelChanges = 0;
    void performAlignment() override {}
    void performLevelChange() override { ++levelChanges; }
};

QAbstractButton* settingsBoxButton(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// The row opens the box itself and hands no pointer to the test, so the box is looked up among the
// application's windows. The visibility check passes over one that was closed but still exists.
QMessageBox* openSettingsBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Sends a press and a release straight to the widget. Qt's button state is the one after the
// event, so the left button is down in the press and no longer in the release.
void clickAt(QWidget* widget, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A panel whose services hold a pinning broker, with the shell state on in-memory defaults.
class BuiltInSettingsTests : public ::testing::Test {
protected:
    BuiltInSettingsTests()
    {
        // Comes before the AppState is created, so that the state finds the in-memory store and
        // not another one.
        TarrowPreferenceStorage::install(defaults);
        state = std::make_unique<AppState>();
        // The broker goes into the services before the environment is attached to the panel. The
        // reset test reads the hold from this same object, so the row must have found it through
        // the environment.
        services->register_<TarrowPresentationPinningKey>(broker);
        TarrowEnvironmentValues values;
        values.appServices = services;
        values.appState = state.get();
        environment.emplace(values);
        environment->attachTo(&panel);
        screens.screen.name = "DP-1";
        screens.screen.frame = QRect(0, 0, 1600, 1000);
        screens.screen.visibleFrame = QRect(0, 0, 1600, 1000);
        identities.set("DP-1", {1, "AAAA", false, "Desk"});
        panel.resize(480, 600);
        panel.show();
        TarrowHaptics::install(&haptics);
        writes = state->appearancePreferencesPublisher().sink([this](const auto&) { ++published; });
        // Setting up the observer may already deliver the current preferences, so the count starts
        // from zero after it.
        published = 0;
    }
    ~BuiltInSettingsTests() override
    {
        // The installed object is a member of the fixture, so it is taken out before the members
        // are destroyed.
        TarrowHaptics::install(nullptr);
        // Takes the direct children only, since each deletes its own descendants, and a list with
        // those in it would hold pointers already freed. The events run next, while the state,
        // clock and services still exist.
        qDeleteAll(panel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        runPendingEvents();
    }

    // Builds one group with the given items on the panel, which owns it. The two callbacks write a
    // word into calls and leave the state alone, so a test can read what was run and in which
    // order.
    SettingsGroupContent* content(std::vector<GroupItem> items, TarrowBuiltInSettingsConfiguration configuration = {},
                                  std::vector<TarrowSettingsSection> sections = {})
    {
        SettingsGroupContent::Inputs inputs;
        inputs.hostSections = std::move(sections);
        inputs.configuration = std::move(configuration);
        inputs.onToggleKeepOpen = [this] { calls.push_back("keep open"); };
        inputs.onResetAllSettings = [this] { calls.push_back("shell reset"); };
        inputs.screens = &screens;
        inputs.displayIdentities = &identities;
        inputs.clock = &clock;
        auto* made = new SettingsGroupContent(*state, {"Group", "Group", std::move(items)}, std::move(inputs), &panel);
        made->resize(400, made->heightForWidth(400));
        made->show();
        return made;
    }

    // What the built-in settings surface needs of this panel: its screen and the clock.
    SettingsView::Inputs surfaceInputs()
    {
        SettingsView::Inputs inputs;
        inputs.screens = &screens;
        inputs.displayIdentities = &identities;
        inputs.clock = &clock;
        return inputs;
    }

    TarrowAppearanceSettingsSection* appearance()
    {
        auto* section = new TarrowAppearanceSettingsSection(*state, {}, &panel);
        section->resize(400, section->heightForWidth(400));
        section->show();
        return section;
    }

    // Prepares preferences without having them counted as a control's write: the pending events
    // run first, and then the count is cleared.
    void setPreferences(const std::function<void(TarrowAppearancePreferences&)>& change)
    {
        TarrowAppearancePreferences preferences = state->appearancePreferences();
        change(preferences);
        state->replaceAppearancePreferences(preferences);
        runPendingEvents();
        published = 0;
    }

    InMemoryUserDefaults defaults;
    std::unique_ptr<AppState> state;
    ManualClock clock;
    std::shared_ptr<TarrowPresentationPinning> broker = TarrowPresentationPinning::make();
    std::shared_ptr<AppServices> services = std::make_shared<AppServices>();
    std::optional<TarrowEnvironment> environment;
    SettingsTestScreen screens;
    FakeTarrowDisplayIdentities identities;
    SettingsTestHaptics haptics;
    QWidget panel;
    std::vector<std::string> calls;
    int published = 0;
    // Declared last and so destroyed first: the observer ends before the counter and the state it
    // works with.
    Subscription writes;
};

TEST_F(BuiltInSettingsTests, EachItemGetsItsOwnRowAndHiddenOrUnknownItemsNone)
{
    // Gives null for a group without rows. dynamic_cast passes null on, so a missing row shows as
    // a failed expectation in the casts below.
    const auto firstRow = [](SettingsGroupContent* group) {
        return group->rows().empty() ? nullptr : group->rows()[0];
    };
    EXPECT_NE(dynamic_cast<TarrowAppearanceSettingsSection*>(firstRow(content({GroupItem::builtIn(Item::accent)}))),
              nullptr);
    EXPECT_NE(dynamic_cast<DisplaySettingsSection*>(firstRow(content({GroupItem::builtIn(Item::display)}))), nullptr);
    const auto children = firstRow(content({GroupItem::builtIn(Item::globalShortcut)}))->findChildren<QWidget*>();
    EXPECT_TRUE(
        std::ranges::any_of(children, [](QWidget* child) { return dynamic_cast<SettingsShortcutRow*>(child); }));
    EXPECT_NE(dynamic_cast<SettingActionLine*>(firstRow(content({GroupItem::builtIn(Item::stayExpanded)}))), nullptr);
    EXPECT_NE(dynamic_cast<SettingsDataCommandRow*>(firstRow(content({GroupItem::builtIn(Item::statusBannerPreview)}))),
              nullptr);
    EXPECT_NE(dynamic_cast<SettingsAboutCard*>(firstRow(content({GroupItem::builtIn(Item::about)}))), nullptr);

    // An accent row shows the accent block alone, and builds no other block's controls.
    auto* accent =
        dynamic_cast<TarrowAppearanceSettingsSection*>(firstRow(content({GroupItem::builtIn(Item::accent)})));
    ASSERT_EQ(accent->visibleBlocks().size(), 1u);
    EXPECT_TRUE(accent->visibleBlocks()[0]->isAncestorOf(accent->swatchGrid()));
    // The pickers and swatches declare no meta-object of their own: found by type, not `findChildren`.
    const auto holds = [](QWidget* row, const auto& is) {
        return std::ranges::any_of(row->findChildren<QWidget*>(), is);
    };
    EXPECT_FALSE(holds(accent, [](QWidget* child) { return dynamic_cast<TarrowSegmentedPicker*>(child); }));
    EXPECT_TRUE(accent->findChildren<QSlider*>().isEmpty());
    // A strength row without the surface picker still follows the surface.
    auto* strength =
        dynamic_cast<TarrowAppearanceSettingsSection*>(firstRow(content({GroupItem::builtIn(Item::backdropStrength)})));
    EXPECT_FALSE(holds(strength, [](QWidget* child) { return dynamic_cast<SettingsAccentSwatch*>(child); }));
    // This section shows no surface picker, so the change has to reach it from the state. Solid
    // empties its list of blocks, and glass brings the strength block back.
    setPreferences([](auto& p) { p.surfaceStyle = TarrowSurfaceStyle::solid; });
    EXPECT_TRUE(strength->visibleBlocks().empty());
    setPreferences([](auto& p) { p.surfaceStyle = TarrowSurfaceStyle::liquidGlass; });
    ASSERT_EQ(strength->visibleBlocks().size(), 1u);
    EXPECT_TRUE(strength->visibleBlocks()[0]->isAncestorOf(strength->strengthSlider()));

    // Four items give two rows: the display item is hidden by the configuration, and "nowhere"
    // names no section. The id "twice" is given to two sections, and the first of them is used.
    SettingsGroupContent* mixed =
        content({GroupItem::builtIn(Item::display), GroupItem::hostSection("nowhere"), GroupItem::hostSection("twice"),
                 GroupItem::builtIn(Item::about)},
                {{Item::display}},
                {TarrowSettingsSection::make("twice", "First", [] { return std::make_unique<QLabel>("first"); }),
                 TarrowSettingsSection::make("twice", "Second", [] { return std::make_unique<QLabel>("second"); })});
    ASSERT_EQ(mixed->rows().size(), 2u) << "a hidden item and an unknown section draw nothing";
    EXPECT_EQ(qobject_cast<QLabel*>(mixed->rows()[0])->text(), "first");
    EXPECT_NE(dynamic_cast<SettingsAboutCard*>(mixed->rows()[1]), nullptr);
}

TEST_F(BuiltInSettingsTests, TheToggleRowsActAndFollowThePreferences)
{
    SettingsGroupContent* group =
        content({GroupItem::builtIn(Item::stayExpanded), GroupItem::builtIn(Item::hapticFeedback)});
    auto* hapticRow = static_cast<SettingActionLine*>(group->rows()[1]);
    EXPECT_EQ(hapticRow->accessibleDescription(), "");
    hapticRow->click();
    EXPECT_TRUE(state->appearancePreferences().hapticFeedbackEnabled);
    EXPECT_EQ(haptics.levelChanges, 1) << "turning haptics on confirms with one pulse";
    runPendingEvents();
    // The row is read again after the events have run, because a change of preferences can replace
    // the rows and leave the old pointer behind.
    hapticRow = static_cast<SettingActionLine*>(group->rows()[1]);
    hapticRow->click();
    EXPECT_FALSE(state->appearancePreferences().hapticFeedbackEnabled);
    EXPECT_EQ(haptics.levelChanges, 1) << "turning them off is silent";

    // The fixture's callback records the click but does not change the state, so the state is set
    // directly below to see the row follow it.
    static_cast<SettingActionLine*>(group->rows()[0])->click();
    EXPECT_EQ(calls, std::vector<std::string>{"keep open"});
    // Kept for comparison only and not used as a widget, since the row it points to may be gone by
    // then.
    QWidget* before = group->rows()[0];
    state->setKeepTarrowOpen(true);
    runPendingEvents();
    EXPECT_NE(group->rows()[0], before) << "the row shows the new value without reopening the surface";
    EXPECT_EQ(static_cast<SettingActionLine*>(group->rows()[0])->text(), "Keep open");
}

TEST_F(BuiltInSettingsTests, ThePreviewGoesHomeThenShowsTheErrorBanner)
{
    // Begins in settings, so that going home is a change for the observer to report.
    state->showSettings();
    std::vector<std::string> order;
    // Both observers write to one list, which makes the order of the two changes visible: first
    // the view mode, then the status.
    Subscription mode = state->viewMode.observe(
        [&](TarrowViewMode mode) { order.push_back(mode == TarrowViewMode::home ? "home" : "settings"); });
    Subscription status =
        state->status.observe([&](const auto& value) { order.push_back(value ? value->message : "none"); });
    static_cast<SettingsDataCommandRow*>(content({GroupItem::builtIn(Item::statusBannerPreview)})->rows()[0])->click();
    EXPECT_EQ(order, (std::vector<std::string>{"home", "Something went wrong — try again."}));
    EXPECT_EQ(state->status()->severity, TarrowStatusSeverity::error);
}

TEST_F(BuiltInSettingsTests, ResetAsksHoldsThePanelAndRunsTheShellResetThenTheHosts)
{
    TarrowBuiltInSettingsConfiguration configuration;
    configuration.onResetAllSettings = [this] { calls.push_back("host reset"); };
    SettingsGroupContent* group = content({GroupItem::builtIn(Item::resetAllSettings)}, configuration);
    auto* row = static_cast<SettingsDataCommandRow*>(group->rows()[0]);
    EXPECT_EQ(row->text(), "Reset preferences…");
    // A preference away from its default, so that a reset after "Cancel" would be noticed.
    setPreferences([](auto& preferences) { preferences.accentPreset = TarrowAccentPreset::rose; });

    // Escape is "Cancel": nothing changes, and the hold ends 0.4 s later.
    row->click();
    // Checked before events are run, so the hold has to be taken within the click itself.
    EXPECT_TRUE(broker->isPinned()) << "held before the box opens";
    runPendingEvents();
    QMessageBox* box = openSettingsBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Reset preferences?");
    EXPECT_EQ(box->informativeText(),
              "Appearance, display, shortcuts, and app-specific preferences will return to their defaults.");
    EXPECT_EQ(box->defaultButton(), settingsBoxButton(box, "Cancel")) << "Return never resets";
    EXPECT_EQ(box->buttonRole(settingsBoxButton(box, "Reset")), QMessageBox::DestructiveRole);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
    runPendingEvents();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(group->showsResetConfirmation()());
    EXPECT_EQ(state->appearancePreferences().accentPreset, TarrowAccentPreset::rose);
    // 0.39 s is just short of the 0.4 s and 0.41 s just past it, so the two checks fix the length
    // of the hold closely. The clock is moved by hand, so the test does not wait for real time.
    advanceInSteps(clock, 0.39);
    EXPECT_TRUE(broker->isPinned());
    advanceInSteps(clock, 0.02);
    EXPECT_FALSE(broker->isPinned());

    row->click();
    runPendingEvents();
    box = openSettingsBox();
    ASSERT_NE(box, nullptr);
    settingsBoxButton(box, "Reset")->click();
    runPendingEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"shell reset", "host reset"}));
    advanceInSteps(clock, 0.5);
    EXPECT_FALSE(broker->isPinned());
}

TEST_F(BuiltInSettingsTests, EachControlWritesOneFieldOnlyOnAPersonsAction)
{
    setPreferences([](auto& preferences) {
        preferences.surfaceStyle = TarrowSurfaceStyle::translucent;
        // Below the slider's start of 0.35, so a section that wrote its slider's value back on
        // opening would change it and be caught by the two checks below.
        preferences.backdropStrength = 0.2;
        preferences.keepTarrowOpen = true;
        preferences.hapticFeedbackEnabled = true;
    });
    TarrowAppearanceSettingsSection* section = appearance();
    runPendingEvents();
    EXPECT_EQ(published, 0) << "showing a stored 0.2 writes nothing";
    EXPECT_EQ(state->appearancePreferences().backdropStrength, 0.2);
    EXPECT_EQ(section->strengthTitle()->text(), "Translucency strength");

    const TarrowAppearancePreferences before = state->appearancePreferences();
    // Clicks the middle of a segment. The indexes follow the option lists, so theme segment 1 is
    // "Dark" and layout segment 1 is "Top edge".
    const auto clickSegment = [](TarrowSegmentedPicker* picker, int index) {
        clickAt(picker, picker->segmentRect(index).center());
    };
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<void(TarrowAppearancePreferences&)> expected;
        // Set where repeating the act would choose something else. Another press of the right
        // arrow would go on to the next layout, so that row clicks segment 1 instead, the one
        // already chosen.
        std::function<void()> again;
    } cases[] = {
        {"theme", [&] { clickSegment(section->themePicker(), 1); },
         [](auto& p) { p.chromePalette = TarrowChromePalette::dark; }},
        {"layout by key",
         [&] {
             section->layoutPicker()->setFocus();
             QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
             QApplication::sendEvent(section->layoutPicker(), &right);
         },
         [](auto& p) { p.presentation = TarrowPresentation::notch; },
         [&] { clickSegment(section->layoutPicker(), 1); }},
        {"accent", [&] { section->swatches()[3]->click(); },
         [](auto& p) { p.accentPreset = TarrowAccentPreset::lime; }},
        {"strength", [&] { section->strengthSlider()->triggerAction(QAbstractSlider::SliderToMaximum); },
         [](auto& p) { p.backdropStrength = 1.0; }},
        {"surface", [&] { clickSegment(section->surfacePicker(), 2); },
         [](auto& p) { p.surfaceStyle = TarrowSurfaceStyle::liquidGlass; }},
    };
    for (const auto& row : cases) {
        // Starts from the state the earlier rows left and changes one field, so the comparison
        // also catches a control that touches a second field. The rows build on each other: the
        // surface is still translucent when the strength row moves the slider, and becomes glass
        // only in the last row.
        TarrowAppearancePreferences expected = state->appearancePreferences();
        row.expected(expected);
        published = 0;
        row.act();
        EXPECT_EQ(state->appearancePreferences(), expected) << row.name;
        EXPECT_EQ(published, 1) << row.name;
        runPendingEvents();
        published = 0;
        (row.again ? row.again : row.act)();
        EXPECT_EQ(published, 0) << row.name << ": the same choice again publishes nothing";
    }
    EXPECT_EQ(state->appearancePreferences().keepTarrowOpen, before.keepTarrowOpen);
    EXPECT_EQ(state->appearancePreferences().hapticFeedbackEnabled, before.hapticFeedbackEnabled);
    EXPECT_EQ(section->strengthTitle()->text(), "Glass strength");
    EXPECT_EQ(
        section->surfaceCaption()->text(),
        "Liquid Glass draws the chrome as tinted glass; Linux desktops lend no blur, so it shows as a frosted tint.");
    int ringed = 0;
    for (SettingsAccentSwatch* swatch : section->swatches()) {
        // A ring with alpha 0 is not seen, so the sum counts the swatches with a visible ring.
        ringed += swatch->ringColor().alpha() > 0 ? 1 : 0;
    }
    EXPECT_EQ(ringed, 1);
    EXPECT_TRUE(section->swatches()[3]->isSelected());

    clickSegment(section->surfacePicker(), 0);
    runPendingEvents();
    // isVisibleTo asks whether the slider would show if the section did, so the answer does not
    // depend on the state of the panel.
    EXPECT_FALSE(section->strengthSlider()->isVisibleTo(section)) << "a solid surface has no strength";
    // The first swatch stands for the system accent, so its colour has to match the system's and
    // not a preset.
    EXPECT_EQ(section->swatches()[0]->fillColor(), TarrowSystemAppearance::shared().accentColor());
}

TEST_F(BuiltInSettingsTests, SwatchesWrapBelowOneRowsWidthAndCapsKeepTheirSize)
{
    TarrowAppearanceSettingsSection* section = appearance();
    QLayout* grid = section->swatchGrid()->layout();
    // Ten swatches 18 wide with nine gaps of 6 need 180 + 54 = 234. One less forces a second row,
    // and the height becomes 18 + 6 + 18 = 42.
    EXPECT_EQ(grid->heightForWidth(234), 18) << "ten swatches 6 apart fit 234 in one row";
    EXPECT_EQ(grid->heightForWidth(233), 18 + 6 + 18);
    // At 200 wide eight swatches fit, since 8 * 18 + 7 * 6 = 186 and a ninth would need 210; the
    // tenth is therefore on the second row.
    section->resize(200, section->heightForWidth(200));
    runPendingEvents();
    const auto swatches = section->swatches();
    EXPECT_EQ(swatches[0]->size(), QSize(18, 18));
    // right() of a QRect is the last pixel inside it, so 1 more is taken off to get the gap.
    EXPECT_EQ(swatches[1]->x() - swatches[0]->geometry().right() - 1, 6);
    EXPECT_GT(swatches[9]->y(), swatches[0]->y());
    EXPECT_EQ(swatches.back()->x() >= swatches[0]->x(), true);

    SettingsSectionLabel label("Shortcut & tarrow");
    EXPECT_EQ(label.text(), "SHORTCUT & TARROW");
    EXPECT_EQ(label.labelFont().letterSpacingType(), QFont::AbsoluteSpacing);
    // 0.42 is 26.88 sixty-fourths, so the kept value can be 26/64 or 27/64, and both lie within
    // the tolerance.
    EXPECT_NEAR(label.labelFont().letterSpacing(), 0.42, 1.0 / 64) << "fonts keep spacing in 64ths";
}

TEST_F(BuiltInSettingsTests, TheSurfaceOpensItsInitialGroupsAndTogglesOnlyTheOnesClicked)
{
    auto* view = new SettingsView(*state, surfaceInputs(), &panel);
    view->resize(480, 300);
    view->show();
    runPendingEvents();
    EXPECT_EQ(view->expandedSections(), std::set<std::string>{"Appearance"});
    ASSERT_EQ(view->sections().size(), 5u);
    // A closed section has no body at all, as the next check shows; it is built when the section
    // is opened.
    EXPECT_NE(view->sections()[0]->body(), nullptr);
    EXPECT_EQ(view->sections()[1]->body(), nullptr);
    EXPECT_EQ(view->sections()[0]->chevronAngle(), 90);
    EXPECT_EQ(view->scrollMaxHeight(), 360);
    static_cast<QAbstractButton*>(view->sections()[1]->header())->click();
    EXPECT_EQ(view->expandedSections(), (std::set<std::string>{"Appearance", "Display"}));
    EXPECT_NE(view->sections()[1]->content(), nullptr);
    // Tab goes down the column: from a header into its body, also one built later.
    const auto nextFocusable = [](QWidget* from) {
        // Walks the focus chain as Tab would, passing over widgets that do not take focus by Tab.
        // It stops when it is back at the start, so it returns the header itself if there is no
        // other, and the check below then fails.
        QWidget* next = from->nextInFocusChain();
        while (next != from && !(next->focusPolicy() & Qt::TabFocus)) {
            next = next->nextInFocusChain();
        }
        return next;
    };
    // Section 0 was open from the start, while section 1 built its body on the click, when the
    // headers below it already existed; the focus order must be right for both.
    for (int index : {0, 1}) {
        EXPECT_TRUE(view->sections()[static_cast<std::size_t>(index)]->body()->isAncestorOf(
            nextFocusable(view->sections()[static_cast<std::size_t>(index)]->header())))
            << index;
    }
    for (const char* id : {"Shortcut & tarrow", "Data", "About"}) {
        view->toggle(id);
    }
    view->toggle("Appearance");
    EXPECT_EQ(view->sections()[0]->body(), nullptr);
    EXPECT_LE(view->heightForWidth(480), 360) << "taller content scrolls";
}

TEST_F(BuiltInSettingsTests, ALongGroupCaptionWrapsWithinTheSurface)
{
    SettingsView::Inputs inputs = surfaceInputs();
    inputs.hostSections = {TarrowSettingsSection::make(
        std::nullopt, "Synchronisation of notes between every device of the household, and their backups",
        [] { return std::make_unique<QWidget>(); })};
    auto* view = new SettingsView(*state, inputs, &panel);
    view->resize(300, 300);
    view->show();
    runPendingEvents();
    // Every group closed: the column holds the headers alone.
    view->toggle("Appearance");
    runPendingEvents();
    // The lambda runs at once and gives the label whose text starts with the long title. The label
    // turns its text to capitals, hence the search in capitals.
    const auto* label = [&]() -> SettingsSectionLabel* {
        for (SettingsDisclosureSection* section : view->sections()) {
            auto* found = section->header()->findChild<SettingsSectionLabel*>();
            if (found && found->text().startsWith("SYNCHRONISATION")) {
                return found;
            }
        }
        return nullptr;
    }();
    ASSERT_NE(label, nullptr);
    const QWidget* header = label->parentWidget();
    // Makes sure the caption is too long for one line at this width, which the checks below depend
    // on.
    ASSERT_GT(label->sizeHint().width(), 300) << "a caption longer than the surface is wide";
    EXPECT_LE(header->mapTo(view, QPoint(header->width(), 0)).x(), 300) << "the header stays in the surface";
    EXPECT_LE(label->mapTo(view, QPoint(label->width(), 0)).x(), 300) << "the caption stays in the surface";
    EXPECT_GE(label->height(), 2 * label->lineHeight()) << "the caption wraps onto more lines";
    EXPECT_GE(header->height(), label->geometry().bottom() + 1) << "the header holds its whole caption";
    EXPECT_EQ(label->heightForWidth(label->sizeHint().width()), label->lineHeight()) << "on one line when it fits";
}

TEST_F(BuiltInSettingsTests, TheExpandedViewBuildsTheSurfaceAfreshEachTimeSettingsComeOnThePanel)
{
    TarrowExpandedView::Inputs inputs;
    inputs.home = [] { return std::make_unique<QLabel>("home"); };
    inputs.screens = &screens;
    inputs.displayIdentities = &identities;
    inputs.clock = &clock;
    auto* expanded = new TarrowExpandedView(*state, inputs, &panel);
    expanded->show();
    // Looks the surface up anew on each call, as it is replaced during the test, and gives null
    // while another surface such as home is current.
    const auto settings = [expanded] { return dynamic_cast<SettingsView*>(expanded->currentSurface()); };

    state->showSettings();
    runPendingEvents();
    ASSERT_NE(settings(), nullptr);
    // Opens a second group as a mark. A surface kept from before would still have it open; a new
    // one has just "Appearance".
    settings()->toggle("Data");
    EXPECT_EQ(settings()->expandedSections(), (std::set<std::string>{"Appearance", "Data"}));

    state->showHome();
    runPendingEvents();
    state->showSettings();
    runPendingEvents();
    ASSERT_NE(settings(), nullptr);
    EXPECT_EQ(settings()->expandedSections(), std::set<std::string>{"Appearance"}) << "back from home";

    settings()->toggle("Data");
    // QPointer turns null once the widget is destroyed, so the check after hiding proves that the
    // surface was deleted and not merely hidden.
    QPointer<SettingsView> shown = settings();
    expanded->hide();
    runPendingEvents();
    EXPECT_FALSE(shown) << "the panel compacting drops the surface";
    // The state is still in settings mode, so showing the view again has to bring settings back
    // without another call to showSettings.
    expanded->show();
    runPendingEvents();
    ASSERT_NE(settings(), nullptr);
    EXPECT_FALSE(settings()->isHidden());
    EXPECT_EQ(settings()->expandedSections(), std::set<std::string>{"Appearance"}) << "after a compact";
}

} // namespace
