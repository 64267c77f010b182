/*
 * Checks the Actions, Appearance and Shortcuts pages against the two places their values live: the
 * preferences store and the shell's AppState. A test either acts on a widget and reads the owner,
 * or changes the owner, runs a turn of the event loop and reads the widget. One rule returns in
 * several tests: showing a value writes nothing, even where the control cannot show it exactly.
 * The display and hotkey tests add outside state, namely connected screens, failed registrations
 * and a desktop that binds the keys itself.
 */
#include "../ViewInput.h"
#include "../../../opentarrow/TarrowKit/System/FakeTarrowDisplayIdentities.h"
#include "../../../opentarrow/TarrowSurface/FakeTarrowScreens.h"

#include "Services/AppPreferencesStore.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/Views/Controls/SettingsAccentPicker.h"
#include "TarrowKit/App/Views/Controls/SettingsAccentSwatch.h"
#include "TarrowKit/App/Views/Controls/SettingsSliderRow.h"
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"
#include "Views/Components/DesktopShortcutText.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "Views/Settings/Components/SettingsTextArea.h"
#include "Views/Settings/Pages/ActionsSettingsPage.h"
#include "Views/Settings/Pages/AppearanceSettingsPage.h"
#include "Views/Settings/Pages/SettingsDisplayOption.h"
#include "Views/Settings/Pages/SettingsHotkeyRecorder.h"
#include "Views/Settings/Pages/ShortcutsSettingsPage.h"
#include "fake/InMemoryUserDefaults.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Delivers what the stores have queued for a page. Clicks write to their owner at once, but a
// change made outside the page shows only after this.
void runNextTurn()
{
    QCoreApplication::processEvents();
}

// The shell's documents go to defaults of their own, so `defaults` holds only the store's writes.
struct ShellDefaults {
    InMemoryUserDefaults defaults;
    ShellDefaults() { TarrowPreferenceStorage::install(defaults); }
};

// Members are built from top to bottom, so their order matters: `defaults` exists before the store
// that is handed it, and `shell` installs the shell's storage before AppState is built.
struct SettingsPagesTest : testing::Test {
    InMemoryUserDefaults defaults;
    // The callback hands the store a fixed language, so this input is the same on every machine.
    AppPreferencesStore preferences{defaults, [] { return OutputLanguagePreference::english; }};
    ShellDefaults shell;
    AppState appState;

    // A count shows how often the store was written, which the stored value cannot: two edits must
    // raise it by two, and opening a page must leave it alone.
    std::size_t writeCount() const { return defaults.writes().size(); }
};

// Returns the texts in menu order, so that comparing two lists also catches a wrong order, a
// missing entry or an extra one.
std::vector<std::string> entries(const QComboBox* menu)
{
    std::vector<std::string> texts;
    for (int index = 0; index < menu->count(); ++index) {
        texts.push_back(menu->itemText(index).toStdString());
    }
    return texts;
}

TEST_F(SettingsPagesTest, ActionsPageWritesOnlyWhatThePersonChooses)
{
    preferences.summaryInstructions.set("Be brief.");
    // Counted after the instructions are seeded, so that write is not blamed on the page.
    const std::size_t before = writeCount();
    ActionsSettingsPage page(preferences);
    runNextTurn();
    EXPECT_EQ(writeCount(), before) << "opening the page writes nothing";

    EXPECT_EQ(entries(page.summaryLengthMenu()), (std::vector<std::string>{"Short", "Long"}));
    const auto& pickerCases = SummaryLanguagePreference::pickerCases();
    ASSERT_EQ(page.summaryLanguageMenu()->count(), static_cast<int>(pickerCases.size()));
    for (std::size_t index = 0; index < pickerCases.size(); ++index) {
        // The "source" case is the one whose menu text differs from its display name; the others
        // must show theirs, in the order of pickerCases.
        const std::string expected(pickerCases[index].rawValue() == "source" ? "Same as source"
                                                                             : pickerCases[index].displayName());
        EXPECT_EQ(page.summaryLanguageMenu()->itemText(static_cast<int>(index)).toStdString(), expected);
    }
    EXPECT_EQ(page.translationLanguageMenu()->itemText(0), "English");
    EXPECT_EQ(page.instructions()->field()->toPlainText(), "Be brief.");

    // One switch stands for a choice between two actions: on is translate, off is summarize, so
    // the second click must write summarize back.
    page.translatesByDefault()->click();
    EXPECT_EQ(preferences.defaultAction(), OrvaneAction::translate);
    page.translatesByDefault()->click();
    EXPECT_EQ(preferences.defaultAction(), OrvaneAction::summarize);

    const int sourceIndex = page.summaryLanguageMenu()->findText("Same as source");
    // Emits the signal that Qt sends when a person picks an entry. Changing the index from code
    // does not send it, which lets a page tell a choice from its own refresh.
    page.summaryLanguageMenu()->activated(sourceIndex);
    EXPECT_EQ(preferences.summaryLanguage(), SummaryLanguagePreference::source());
    page.translationLanguageMenu()->activated(page.translationLanguageMenu()->findText("German"));
    EXPECT_EQ(preferences.translationTargetLanguage(), OutputLanguagePreference::german);

    // A change made elsewhere shows on the next turn, without a write back.
    preferences.summaryLength.set(SummaryLengthPreference::long_);
    preferences.defaultAction.set(OrvaneAction::translate);
    // Taken after both outside writes and before the turn in which the page catches up, so any
    // rise would be the page writing back what it had just read.
    const std::size_t afterOutsideChanges = writeCount();
    runNextTurn();
    EXPECT_EQ(page.summaryLengthMenu()->currentText(), "Long");
    EXPECT_TRUE(page.translatesByDefault()->isChecked());
    EXPECT_EQ(writeCount(), afterOutsideChanges);
}

TEST_F(SettingsPagesTest, EachInstructionsEditIsOneWrite)
{
    ActionsSettingsPage page(preferences);
    const std::size_t before = writeCount();
    // Both edits happen before the event loop runs, so the count also shows that they are not
    // merged into one write. The cursor moves past each insertion, which makes the text "ab", and
    // the turn that follows must not add a third write.
    page.instructions()->field()->insertPlainText("a");
    page.instructions()->field()->insertPlainText("b");
    runNextTurn();
    EXPECT_EQ(writeCount(), before + 2);
    EXPECT_EQ(preferences.summaryInstructions(), "ab");
}

TEST(SettingsDisplayOptionTest, ListsTheFixedEntriesTheDisplaysAndAMissingSavedDisplayLast)
{
    const std::vector<TarrowScreenLocator::DisplayInfo> displays{{"AAA", "Dell U2720Q", false}, {"BBB", "eDP-1", true}};
    struct Case {
        TarrowDisplayPreference current;
        std::vector<std::string> titles;
    };
    // Only a saved display that is not in the list adds an entry. With "AAA" saved the menu has
    // two fixed entries and two displays, four in all; with "GONE" saved it has a fifth, at the
    // end.
    const std::vector<Case> cases{
        {TarrowDisplayPreference::builtIn(), {"Built-in display", "Primary display", "Dell U2720Q", "eDP-1"}},
        {TarrowDisplayPreference::specific("AAA"), {"Built-in display", "Primary display", "Dell U2720Q", "eDP-1"}},
        {TarrowDisplayPreference::specific("GONE"),
         {"Built-in display", "Primary display", "Dell U2720Q", "eDP-1", "Saved display (not connected)"}},
    };
    for (const Case& test : cases) {
        std::vector<std::string> titles;
        for (const SettingsDisplayOption& option : SettingsDisplayOption::options(displays, test.current)) {
            titles.push_back(option.title);
        }
        EXPECT_EQ(titles, test.titles) << SettingsDisplayOption::id(test.current);
    }
    // The id joins the kind and the display's uuid with a dot. Kinds without a uuid keep the dot,
    // and a specific display is known by its uuid, not by the name in the menu.
    EXPECT_EQ(SettingsDisplayOption::id(TarrowDisplayPreference::builtIn()), "builtIn.");
    EXPECT_EQ(SettingsDisplayOption::id(TarrowDisplayPreference::main()), "main.");
    EXPECT_EQ(SettingsDisplayOption::id(TarrowDisplayPreference::specific("AAA")), "specific.AAA");
}

TEST_F(SettingsPagesTest, AppearanceDisplayMenuFollowsTheScreensAndKeepsTheSavedChoice)
{
    FakeTarrowScreens screens;
    FakeTarrowDisplayIdentities identities;
    // The two fakes meet at the connector name: the screens say which connectors are present, and
    // the identities give each one the uuid that is saved and the name that is shown.
    identities.set("DP-1", {.id = 1, .uuid = "AAA", .name = "Dell U2720Q"});
    identities.set("DP-2", {.id = 2, .uuid = "BBB", .name = "LG 27UK850"});
    screens.setScreens({FakeTarrowScreens::screen("DP-1", {0, 0, 1920, 1080}),
                        FakeTarrowScreens::screen("DP-2", {1920, 0, 1920, 1080})});
    appState.replaceDisplayPreference(TarrowDisplayPreference::specific("BBB"));
    // Lets the change of preference settle before the page exists, so the first entries come from
    // building the page and not from a later refresh.
    runNextTurn();

    AppearanceSettingsPage page(appState, preferences, &screens, &identities);
    EXPECT_EQ(entries(page.displayMenu()),
              (std::vector<std::string>{"Built-in display", "Primary display", "Dell U2720Q", "LG 27UK850"}));
    EXPECT_EQ(page.displayMenu()->currentText(), "LG 27UK850");

    // Takes away DP-2, the display whose uuid is saved. Its real name leaves the menu, and the
    // placeholder takes its place as the current entry.
    screens.setScreens({FakeTarrowScreens::screen("DP-1", {0, 0, 1920, 1080})});
    runNextTurn();
    runNextTurn();
    EXPECT_EQ(entries(page.displayMenu()), (std::vector<std::string>{"Built-in display", "Primary display",
                                                                     "Dell U2720Q", "Saved display (not connected)"}));
    EXPECT_EQ(page.displayMenu()->currentText(), "Saved display (not connected)");
    EXPECT_EQ(appState.displayPreference(), TarrowDisplayPreference::specific("BBB"))
        << "screens never change the choice";

    // Picking the placeholder must keep "BBB", so the choice still stands when that display is
    // connected again.
    page.displayMenu()->activated(page.displayMenu()->findText("Saved display (not connected)"));
    EXPECT_EQ(appState.displayPreference(), TarrowDisplayPreference::specific("BBB"));
    page.displayMenu()->activated(page.displayMenu()->findText("Primary display"));
    EXPECT_EQ(appState.displayPreference(), TarrowDisplayPreference::main());
    runNextTurn();
    // findText gives -1 for no match: once the choice is the primary display, nothing saved is
    // missing and the placeholder goes.
    EXPECT_EQ(page.displayMenu()->findText("Saved display (not connected)"), -1);
}

TEST_F(SettingsPagesTest, AppearanceLayoutAndAccentReplaceOneFieldAndTheThemeWritesTheStore)
{
    // Fills in fields that the clicks below do not touch. A page that built a new value, instead
    // of changing one field of the current one, would lose them and fail the comparison.
    TarrowAppearancePreferences custom;
    custom.chromePalette = TarrowChromePalette::dark;
    custom.surfaceStyle = TarrowSurfaceStyle::translucent;
    custom.hapticFeedbackEnabled = true;
    custom.keepTarrowOpen = true;
    custom.backdropStrength = 0.4;
    appState.replaceAppearancePreferences(custom);
    preferences.resultFontSize.set(15.7);
    const std::size_t before = writeCount();

    // Without screens and identities the display menu falls back to its two fixed entries.
    AppearanceSettingsPage page(appState, preferences, nullptr, nullptr);
    EXPECT_EQ(entries(page.displayMenu()), (std::vector<std::string>{"Built-in display", "Primary display"}));
    EXPECT_EQ(entries(page.layoutMenu()), (std::vector<std::string>{"Auto", "Top edge", "Floating"}));
    // The label drops the fraction, 15.7 to 15, while the store keeps 15.7.
    EXPECT_EQ(page.textSize()->valueLabel()->text(), "15 pt");
    EXPECT_EQ(writeCount(), before) << "showing 15.7 on a slider of whole points writes nothing";

    // Index 2 is "Floating" in the layout list checked above.
    page.layoutMenu()->activated(2);
    click(page.accentPicker()->swatch(TarrowAccentPreset::teal));
    // Starts from a copy of `custom` and changes two fields, so equality proves both that the
    // choices arrived and that the rest survived.
    TarrowAppearancePreferences expected = custom;
    expected.presentation = TarrowPresentation::floating;
    expected.accentPreset = TarrowAccentPreset::teal;
    EXPECT_EQ(appState.appearancePreferences(), expected);

    // The theme belongs to the preferences store, unlike the layout and the accent, which go to
    // AppState.
    page.themeMenu()->activated(2);
    EXPECT_EQ(preferences.interfaceAppearance(), OrvaneInterfaceAppearance::dark);
}

TEST_F(SettingsPagesTest, ShortcutsPageShowsAStoredIntervalWithoutRoundingItIntoTheStore)
{
    preferences.doubleCopyInterval.set(0.33);
    const std::size_t before = writeCount();
    ShortcutsSettingsPage page(appState, preferences);
    runNextTurn();
    EXPECT_EQ(writeCount(), before);
    EXPECT_EQ(preferences.doubleCopyInterval(), 0.33);
    EXPECT_EQ(page.interval()->valueLabel()->text(), "330 ms");

    // The text is in whole milliseconds, rounded to the nearest: 0.3335 s is 333.5 ms and shows as
    // 334, where dropping the fraction would give 333.
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case test :
         std::vector<Case>{{0.3, "300 ms"}, {0.35, "350 ms"}, {0.2, "200 ms"}, {1.0, "1000 ms"}, {0.3335, "334 ms"}}) {
        EXPECT_EQ(ShortcutsSettingsPage::intervalText(test.seconds), test.text);
    }
}

TEST_F(SettingsPagesTest, HotkeyRowShowsTheShortcutAndItsMessagesAndStopsRecordingWhenHidden)
{
    ShortcutsSettingsPage page(appState, preferences);
    page.resize(600, 500);
    // The page has to be shown, because isVisible() is false for any widget in a hidden window and
    // the check on the message below would prove nothing.
    page.show();
    SettingsHotkeyRecorder* row = page.hotkeyRecorder();
    EXPECT_EQ(row->button()->text(), "Ctrl+Alt+Space");
    EXPECT_GE(row->button()->width(), 118);
    EXPECT_EQ(row->subtitleLabel()->text(), "Available from any app.");
    EXPECT_FALSE(row->messageLabel()->isVisible());

    row->button()->click();
    runNextTurn();
    EXPECT_TRUE(appState.isRecordingHotkey());
    EXPECT_EQ(row->button()->text(), "Recording…");
    EXPECT_EQ(row->subtitleLabel()->text(), "Press a new shortcut, or Esc to cancel.");

    // Read without a turn in between: hiding must stop the recorder and clear the flag in AppState
    // at once.
    page.hide();
    EXPECT_FALSE(row->recorder().isRecording());
    EXPECT_FALSE(appState.isRecordingHotkey()) << "no recording outlives the page";

    const HotkeyRegistrationFailure failure{.shortcutName = "toggle", .combination = "Ctrl+Alt+Space"};
    appState.hotkeyRegistrationFailures.set({{"toggle", failure}});
    runNextTurn();
    // The page is still hidden, so isVisible() would be false whatever the row wants. isHidden()
    // asks only about the widget's own setting.
    EXPECT_FALSE(row->messageLabel()->isHidden()) << "a failure shows whenever the recorder has nothing to say";
    EXPECT_EQ(row->messageLabel()->text()->text().toStdString(), failure.message());

    // The three calls cover the order of choice: the recorder's message if there is one, otherwise
    // the registration failure, otherwise nothing.
    EXPECT_EQ(SettingsHotkeyRecorder::message(std::nullopt, failure),
              "Ctrl+Alt+Space is unavailable — another app may be using it.");
    EXPECT_EQ(SettingsHotkeyRecorder::message(std::string("Use Ctrl, Alt, or Super with a supported key."), failure),
              "Use Ctrl, Alt, or Super with a supported key.")
        << "the recorder's message comes first";
    EXPECT_EQ(SettingsHotkeyRecorder::message(std::nullopt, std::nullopt), std::nullopt);
}

// Where the desktop binds the shortcut (the desktop portal), the row shows the keys it assigned,
// and a click opens the desktop's own dialog, or says where to change them when it has none; no
// recording starts. Where a Wayland desktop lets the grab work only in X11 apps, the prompt names
// the command to bind.
TEST_F(SettingsPagesTest, HotkeyRowShowsWhatTheDesktopAssignedAndLetsTheDesktopChangeIt)
{
    ShortcutsSettingsPage page(appState, preferences);
    page.resize(600, 500);
    page.show();
    SettingsHotkeyRecorder* row = page.hotkeyRecorder();
    int dialogs = 0;
    // Counts the requests for the desktop's dialog, so the test sees whether a click went to the
    // desktop or started a recording.
    appState.desktopShortcutSettingsHandler = [&dialogs] { ++dialogs; };

    appState.hotkeyBinding = GlobalHotkeyBinding{.kind = GlobalHotkeyBinding::Kind::desktop,
                                                 .desktopCanConfigure = true,
                                                 .triggers = {{"toggle", "Meta+Shift+O"}}};
    runNextTurn();
    EXPECT_EQ(row->button()->text(), "Meta+Shift+O");
    EXPECT_EQ(row->subtitleLabel()->text(), "Set by your desktop. Click to change it there.");
    row->button()->click();
    runNextTurn();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(appState.isRecordingHotkey()) << "a key pressed here could not change the desktop's keys";
    EXPECT_FALSE(row->messageLabel()->isVisible());

    // Leaves desktopCanConfigure at its default, which stands here for a desktop without a dialog.
    // The shortcut is still listed but has no keys, so the button reads "Not set" and does not
    // fall back to the stored combination.
    appState.hotkeyBinding =
        GlobalHotkeyBinding{.kind = GlobalHotkeyBinding::Kind::desktop, .triggers = {{"toggle", ""}}};
    runNextTurn();
    EXPECT_EQ(row->button()->text(), "Not set") << "the person left the shortcut without keys";
    EXPECT_EQ(row->subtitleLabel()->text(), "Set by your desktop, in its keyboard settings.");
    row->button()->click();
    runNextTurn();
    EXPECT_EQ(dialogs, 1) << "a desktop without the dialog is not asked";
    EXPECT_FALSE(appState.isRecordingHotkey());
    EXPECT_TRUE(row->messageLabel()->isVisible());
    EXPECT_EQ(row->messageLabel()->text()->text(), "Change this shortcut in your desktop’s keyboard settings.");

    appState.hotkeyBinding = GlobalHotkeyBinding{.kind = GlobalHotkeyBinding::Kind::grabbedForXWindows};
    row->recorder().stop();
    runNextTurn();
    EXPECT_EQ(row->button()->text(), "Ctrl+Alt+Space") << "the stored shortcut is grabbed again";
    EXPECT_EQ(row->subtitleLabel()->text().toStdString(),
              "Works while an X11 app is in front. To use it in every app, bind " + DesktopShortcutText::shown()
                  + " to a key in your desktop’s keyboard settings.");
    // The shown command carries word joiners (U+2060) and no-break spaces (U+00A0) that keep it
    // from wrapping. Removing the first and turning the second into plain spaces must give back
    // the exact command.
    EXPECT_EQ(QString::fromStdString(DesktopShortcutText::shown()).remove(QChar(0x2060)).replace(QChar(0xA0), ' '),
              DesktopShortcutText::command)
        << "what shows is the command, kept on one line";
    row->button()->click();
    runNextTurn();
    EXPECT_TRUE(appState.isRecordingHotkey()) << "a grabbed shortcut is still recorded here";
    EXPECT_EQ(row->subtitleLabel()->text(), "Press a new shortcut, or Esc to cancel.");
    // Ends the recording that the last click started, before the page and the fixture go away.
    page.hide();
}

} // namespace
