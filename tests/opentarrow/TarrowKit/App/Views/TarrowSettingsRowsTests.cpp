/*
 * Checks the settings rows on two levels: static models that turn preferences, displays and
 * failures into texts, tags and options, and the widgets that show them for an AppState. Screens,
 * display identities, key monitoring, stored preferences and the clock are replaced by fakes, so a
 * test brings about each outside change by hand. The widget tests then change the state or the
 * fakes and read the result from the widgets, or act on a widget and read the state. Objects
 * passed by reference are declared before the widgets that use them, so that they outlive them.
 */
#include "../../System/FakeTarrowDisplayIdentities.h"
#include "TarrowKit/App/AppServices.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"
#include "TarrowKit/App/TarrowPresentationPinningKey.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/Theme/TarrowSystemColors.h"
#include "TarrowKit/App/Views/Settings/DisplaySettingsModel.h"
#include "TarrowKit/App/Views/Settings/DisplaySettingsSection.h"
#include "TarrowKit/App/Views/Settings/SettingsHotkeyFailureRow.h"
#include "TarrowKit/App/Views/Settings/SettingsShortcutRow.h"
#include "TarrowKit/App/Views/Settings/SettingsShortcutRowModel.h"
#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorder.h"
#include "TarrowKit/App/Views/Settings/ShortcutKeySquircle.h"
#include "TarrowSurface/TarrowScreens.h"
#include "fake/InMemoryUserDefaults.h"
#include "fake/ManualClock.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using Preference = TarrowDisplayPreference;
using Display = TarrowScreenLocator::DisplayInfo;

// Screens a test plugs and unplugs.
class PluggedScreens final : public TarrowScreens {
public:
    std::vector<TarrowScreen> list;
    std::function<void()> onChange;

    std::vector<TarrowScreen> screens() const override { return list; }
    std::optional<TarrowScreen> mainScreen() const override
    {
        // The first entry counts as the main screen, so the order of the list matters to a test.
        return list.empty() ? std::nullopt : std::optional(list.front());
    }
    // Holds a single observer: a second call replaces the first. The subscription points back at
    // this object, which therefore has to outlive it.
    Subscription observeParameterChanges(std::function<void()> observer) override
    {
        onChange = std::move(observer);
        return Subscription([this] { onChange = nullptr; });
    }
    // Only announces a change; a test edits the list first and calls this afterwards.
    void change()
    {
        if (onChange) {
            onChange();
        }
    }
};

// Monitors nothing; recording starts and ends by hand.
class QuietMonitoring final : public TarrowKeyDownMonitoring {
public:
    // Returns 1, 2 and so on, as if monitoring had started, but drops the handler, so no key press
    // ever reaches a recorder.
    std::optional<Token> addKeyDownMonitor(Handler) override { return ++count; }
    void removeMonitor(Token) override {}
    Token count = 0;
};

class TarrowSettingsRowsTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the AppState is built, so that the state starts on the in-memory storage.
        TarrowPreferenceStorage::install(defaults);
        state = std::make_unique<AppState>();
    }

    // Declared before state and so destroyed after it: the storage is there for as long as the
    // state is.
    InMemoryUserDefaults defaults;
    std::unique_ptr<AppState> state;
};

TEST(SettingsShortcutRowModelTests, TheSubtitleIsTheMessageElseTheGlobalFailureElseThePrompt)
{
    const HotkeyRegistrationFailure toggle{"Show Tarrow", "Ctrl+Alt+Space"};
    const HotkeyRegistrationFailure cycle{"Cycle modules", "Ctrl+Alt+Tab"};
    using Subtitle = SettingsShortcutRowModel::Subtitle;
    // The rows go down in precedence. A message wins over a failed global shortcut even while
    // recording, that failure wins over the prompt, and a failure of another shortcut such as
    // "cycle" leaves the prompt alone. The flag in the expected subtitle is true for a message or
    // failure and false for a prompt.
    const struct {
        std::optional<std::string> message;
        std::map<std::string, HotkeyRegistrationFailure> failures;
        bool recording;
        Subtitle expected;
    } cases[] = {
        {"Use Ctrl, Alt, or Super with a supported key.",
         {{"toggle", toggle}},
         true,
         {"Use Ctrl, Alt, or Super with a supported key.", true}},
        {std::nullopt,
         {{"toggle", toggle}},
         false,
         {"Ctrl+Alt+Space is unavailable — another app may be using it.", true}},
        {std::nullopt, {{"cycle", cycle}}, true, {"Press a shortcut — Esc to cancel", false}},
        {std::nullopt, {}, false, {"Global shortcut — click to change", false}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(SettingsShortcutRowModel::subtitle(row.message, row.failures, row.recording), row.expected);
    }
    EXPECT_EQ(SettingsShortcutRowModel::accessibilityLabel("Orvane", {"Ctrl", "Alt", "Space"}),
              "Show Orvane shortcut, currently Ctrl Alt Space");
    EXPECT_EQ(TarrowSystemColors::orange.resolved(TarrowAppearance::dark), QColor("#FF9F0A"));
    EXPECT_EQ(TarrowSystemColors::orange.resolved(TarrowAppearance::light), QColor("#FF9500"));
}

TEST(SettingsShortcutRowModelTests, TheFailureRowListsAllButTheGlobalShortcutByName)
{
    // The map runs in key order, which would put "Cycle modules" first; the expected list is
    // sorted by the shown name instead. "toggle" is left out because the shortcut row's own
    // subtitle reports it.
    const std::map<std::string, HotkeyRegistrationFailure> failures{
        {"toggle", {"Show Tarrow", "Ctrl+Alt+Space"}},
        {"module.notes", {"Notes", "Ctrl+Alt+N"}},
        {"cycle", {"Cycle modules", "Ctrl+Alt+Tab"}},
        {"module.b", {"Board", "Ctrl+Alt+B"}},
    };
    std::vector<std::string> names;
    for (const auto& failure : SettingsShortcutRowModel::staticFailures(failures)) {
        names.push_back(failure.shortcutName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Board", "Cycle modules", "Notes"}));
    EXPECT_EQ(SettingsShortcutRowModel::failureAccessibilityLabel({"Notes", "Ctrl+Alt+N"}),
              "Notes shortcut unavailable: Ctrl+Alt+N is unavailable — another app may be using it.");
}

TEST(DisplaySettingsModelTests, OptionsTagsAndCaptionsFollowThePreferenceAndTheConnectedDisplays)
{
    const std::vector<Display> displays{
        {"AAAA", "Built-in Retina", true}, {"BBBB", "DELL U2720Q", false}, {"CCCC", "DELL U2720Q", false}};
    using Option = DisplaySettingsModel::Option;
    // Two displays may share a name, so the tag carries the identifier and keeps the two DELL
    // options apart.
    EXPECT_EQ(DisplaySettingsModel::specificOptions(Preference::builtIn(), displays),
              (std::vector<Option>{
                  {"uuid:AAAA", "Built-in Retina"}, {"uuid:BBBB", "DELL U2720Q"}, {"uuid:CCCC", "DELL U2720Q"}}));
    // A chosen display that is not connected still gets an option, so the picker has an entry to
    // show as selected.
    EXPECT_EQ(DisplaySettingsModel::specificOptions(Preference::specific("ZZZZ"), {}),
              (std::vector<Option>{{"uuid:ZZZZ", "Saved display (not connected)"}}));
    EXPECT_TRUE(DisplaySettingsModel::specificOptions(Preference::main(), {}).empty());

    // Whether a specific display counts as connected is looked up in the displays above: BBBB is
    // there, ZZZZ is not. A specific preference without an identifier gives the bare tag "uuid:"
    // and reads as not connected.
    const struct {
        Preference preference;
        const char* tag;
        const char* caption;
    } cases[] = {
        {Preference::builtIn(), "builtIn", "The chrome stays on the built-in display."},
        {Preference::main(), "main", "The chrome follows the primary display."},
        {Preference::specific("BBBB"), "uuid:BBBB", "The chrome is pinned to a specific display."},
        {Preference::specific("ZZZZ"), "uuid:ZZZZ",
         "The chosen display isn't connected — using the built-in display until it returns."},
        {Preference{Preference::Mode::specific, std::nullopt},
         "uuid:", "The chosen display isn't connected — using the built-in display until it returns."},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(DisplaySettingsModel::selectionTag(row.preference), row.tag);
        EXPECT_EQ(DisplaySettingsModel::caption(row.preference, displays), row.caption);
    }
    // The way back from a tag to a preference, which the picker needs to store a choice. A tag of
    // no known form falls back to the built-in display.
    EXPECT_EQ(DisplaySettingsModel::preference("uuid:BBBB"), Preference::specific("BBBB"));
    EXPECT_EQ(DisplaySettingsModel::preference("main"), Preference::main());
    EXPECT_EQ(DisplaySettingsModel::preference("anything"), Preference::builtIn());
}

TEST_F(TarrowSettingsRowsTests, TheDisplayMenuStoresEveryChoiceAndFollowsScreensWithoutTouchingTheChoice)
{
    PluggedScreens screens;
    FakeTarrowDisplayIdentities identities;
    screens.list = {TarrowScreen{.name = "eDP-1"}, TarrowScreen{.name = "HDMI-1"}};
    identities.set("eDP-1", {1, "AAAA", true, "Built-in panel"});
    identities.set("HDMI-1", {2, "BBBB", false, "DELL U2720Q"});
    DisplaySettingsSection section(*state, screens, identities);
    QComboBox* picker = section.picker();
    // Two fixed options, a separator, two displays.
    ASSERT_EQ(picker->count(), 5);
    EXPECT_EQ(picker->itemText(1), "Primary display");
    EXPECT_EQ(picker->itemText(4), "DELL U2720Q");
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(picker->accessibleName(), "Display");

    int stored = 0;
    const auto writes = state->displayPreferencePublisher().sink([&](const Preference&) { ++stored; });
    // Drops whatever the publisher may have sent on subscribing, so that only later writes are
    // counted.
    stored = 0;
    // QComboBox sends activated for a choice made by the user, not for an index set in code. Index
    // 4 is the second display: two fixed options, the separator at 2, then the displays at 3 and
    // 4.
    emit picker->activated(4);
    EXPECT_EQ(state->displayPreference(), Preference::specific("BBBB"));
    EXPECT_EQ(section.captionLabel()->text(), "The chrome is pinned to a specific display.");
    EXPECT_EQ(stored, 1);

    // Only the screen goes; its identity stays known to the fake. The display must count as
    // disconnected because no screen in the list has it.
    screens.list.pop_back();
    screens.change();
    EXPECT_EQ(state->displayPreference(), Preference::specific("BBBB"));
    EXPECT_EQ(picker->currentText(), "Saved display (not connected)");
    EXPECT_EQ(section.captionLabel()->text(),
              "The chosen display isn't connected — using the built-in display until it returns.");
    // Still the one write from the choice above: the change of screens altered the picker and the
    // caption but stored nothing.
    EXPECT_EQ(stored, 1);

    // Without an identifier a screen cannot be named in a preference and gets no option. The
    // preference moves to the main display as well, or the saved BBBB would still add an entry of
    // its own.
    identities.set("eDP-1", {1, std::nullopt, true, "Built-in panel"});
    state->replaceDisplayPreference(Preference::main());
    screens.change();
    EXPECT_EQ(picker->count(), 2); // no identifiable display: no separator either
}

TEST_F(TarrowSettingsRowsTests, TheOpenDisplayListKeepsThePanelExpanded)
{
    ManualClock clock;
    auto broker = TarrowPresentationPinning::make();
    auto services = std::make_shared<AppServices>();
    // The section is not handed the broker directly. It travels through the services, the
    // environment values and the panel the environment is attached to, and the section is made as
    // a child of that panel.
    services->register_<TarrowPresentationPinningKey>(broker);
    TarrowEnvironmentValues values;
    values.appServices = services;
    TarrowEnvironment environment(values);
    QWidget panel;
    environment.attachTo(&panel);
    PluggedScreens screens;
    FakeTarrowDisplayIdentities identities;
    auto* section = new DisplaySettingsSection(*state, screens, identities, &clock, &panel);
    panel.show();
    section->picker()->showPopup();
    EXPECT_TRUE(broker->isPinned());
    section->picker()->hidePopup();
    // Deletes the section ahead of its parent, to check that its end leaves no pin behind. Whether
    // closing the list has already released the pin is not checked in between.
    delete section;
    EXPECT_FALSE(broker->isPinned());
    // Waits the row's end cancels finish while the clock is there.
    QCoreApplication::processEvents();
}

TEST_F(TarrowSettingsRowsTests, KeyCapsAreAtLeastTheMinimumAndExactlyAsWideAsAWiderSymbol)
{
    ShortcutKeySquircle empty("");
    EXPECT_EQ(empty.capSize(), QSizeF(24, 22));
    // The widget is one unit larger than its cap on each side: 24 + 2 by 22 + 2.
    EXPECT_EQ(empty.sizeHint(), QSize(26, 24));
    ShortcutKeySquircle glyph("⌘");
    EXPECT_EQ(glyph.capSize(), QSizeF(24, 22));
    ShortcutKeySquircle space("Space");
    const double text =
        std::ceil(QFontMetricsF(TarrowChromeTypography::default_().settingsRowTitle.font()).horizontalAdvance("Space"));
    // The text's width is rounded up and gets no padding. The maximum keeps the check valid for a
    // font in which "Space" is narrower than 24.
    EXPECT_EQ(space.capSize(), QSizeF(std::max(24.0, text), 22));
}

TEST_F(TarrowSettingsRowsTests, TheShortcutRowSpeaksItsShortcutListensAndStopsWhenItDisappears)
{
    // Declared before the window, which owns the row, so the monitoring is still there when the
    // row is destroyed.
    QuietMonitoring monitoring;
    QWidget window;
    auto* row = new SettingsShortcutRow(*state, &window, monitoring);
    window.resize(420, 60);
    // The window has no layout to size the row, and the row's height depends on its width, so both
    // are set by hand.
    row->resize(420, row->heightForWidth(420));
    window.show();
    EXPECT_EQ(row->accessibleName(), "Show Tarrow shortcut, currently Ctrl Alt Space");
    EXPECT_EQ(row->accessibleDescription(), "Activates to record a new shortcut");
    // Measured while the button shows the key caps; once recording starts it shows something else,
    // and its width has to follow.
    const int capsWidth = row->recordButton()->sizeHint().width();

    row->recordButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(row->recorder().isRecording());
    EXPECT_NE(row->recordButton()->sizeHint().width(), capsWidth);

    // Changes the hotkey from outside while the row is recording: the spoken name must follow the
    // state even then.
    state->replaceHotkey(TarrowHotkey{40, TarrowHotkey::optionMask, "K"});
    QCoreApplication::processEvents();
    EXPECT_EQ(row->accessibleName(), "Show Tarrow shortcut, currently Alt K");

    // Hiding must end the recording in both places, the row's recorder and the flag in the shared
    // state, or the state would go on reporting a recording that no visible row can finish.
    row->hide();
    EXPECT_FALSE(row->recorder().isRecording());
    EXPECT_FALSE(state->isRecordingHotkey());
}

TEST_F(TarrowSettingsRowsTests, TheFailureRowTakesNoSpaceWithoutOtherFailures)
{
    QWidget window;
    auto* row = new SettingsHotkeyFailureRow(*state, &window);
    // The global shortcut's failure belongs to the shortcut row, so for this row it counts as no
    // failure.
    state->hotkeyRegistrationFailures = {{"toggle", {"Show Tarrow", "Ctrl+Alt+Space"}}};
    EXPECT_EQ(row->heightForWidth(400), 0);
    EXPECT_TRUE(row->isHidden());
    state->hotkeyRegistrationFailures = {{"cycle", {"Cycle modules", "Ctrl+Alt+Tab"}}};
    EXPECT_GT(row->heightForWidth(400), 0);
    // isHidden reads the widget's own flag. The window is never shown, so isVisible would be false
    // in both cases and prove nothing.
    EXPECT_FALSE(row->isHidden());
    EXPECT_EQ(row->failures().size(), 1u);
}

} // namespace
