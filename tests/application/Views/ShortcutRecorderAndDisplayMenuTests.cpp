/*
 * Checks that different windows handle one shortcut and one display preference consistently. The
 * recorders and display menus are built over the fixture's AppState, and the tests act on a widget
 * or on that state and read the result from the widgets. Keys that are recorded come from direct
 * calls to handle, because the fake monitor passes none on. The tests run processEvents after a
 * change and before checking it, so that queued updates reach the widgets.
 */
#include "../../opentarrow/TarrowKit/System/FakeTarrowDisplayIdentities.h"
#include "../../opentarrow/TarrowSurface/FakeTarrowScreens.h"
#include "ViewContextFixture.h"

#include "Services/AppPreferencesStore.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/Views/Settings/DisplaySettingsSection.h"
#include "TarrowKit/App/Views/Settings/SettingsShortcutRow.h"
#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorder.h"
#include "Views/Components/DesktopShortcutText.h"
#include "Views/Onboarding/Controls/OnboardingHotkeyRecorder.h"
#include "Views/Onboarding/Controls/OnboardingIconLabel.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "Views/Settings/Pages/AppearanceSettingsPage.h"
#include "Views/Settings/Pages/SettingsHotkeyRecorder.h"
#include "fake/InMemoryUserDefaults.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Starts every recording; key presses come from the test.
class RecordingMonitoring final : public TarrowKeyDownMonitoring {
public:
    // Drops the handler, so no key reaches a recorder by this way. The tokens count up from 1, so
    // no two recordings share one.
    std::optional<Token> addKeyDownMonitor(Handler) override { return ++count; }
    void removeMonitor(Token) override {}
    Token count = 0;
};

struct RecorderShellDefaults {
    InMemoryUserDefaults defaults;
    // Runs as the fixture's first member is built, so the in-memory storage is installed before
    // AppState exists.
    RecorderShellDefaults() { TarrowPreferenceStorage::install(defaults); }
};

struct RecorderAndMenuTest : testing::Test {
    // Has to stay the first member: it is built before AppState and destroyed after it.
    RecorderShellDefaults shell;
    AppState appState;
    RecordingMonitoring monitoring;
    ViewContextFixture view;
};

// What a presentation shows of the recorder: the recorder, its button, and the message a
// person reads (empty when none shows).
struct RecorderPresentation {
    // Plain pointers into a widget that its parent window owns; they are good only while that
    // window lives.
    QWidget* widget;
    TarrowHotkeyRecorder* recorder;
    QAbstractButton* button;
    std::function<std::string()> message;
};

TEST_F(RecorderAndMenuTest, EachWindowShowsARefusedShortcutAsItsPartSays)
{
    const HotkeyRegistrationFailure failure{.shortcutName = "toggle", .combination = "Ctrl+Alt+Space"};
    const std::string refusal = TarrowHotkeyRecorder::unusableKeyMessage;
    const struct {
        const char* window;
        std::function<RecorderPresentation(QWidget& parent)> make;
        // What shows after a plain letter while recording, and with the global shortcut's
        // registration failure once recording ends.
        std::string afterRefusal;
        std::string withFailure;
    } cases[] = {
        {"built-in settings",
         [&](QWidget& parent) {
             // The parent takes ownership, so no delete is needed here or in the other cases.
             auto* row = new SettingsShortcutRow(appState, &parent, monitoring);
             return RecorderPresentation{row, &row->recorder(), row->recordButton(), [row] {
                                             // An ordinary subtitle counts as no message; only a
                                             // warning does.
                                             const auto subtitle = row->subtitle();
                                             return subtitle.isWarning ? subtitle.text : std::string();
                                         }};
         },
         refusal, failure.message()},
        {"settings window",
         [&](QWidget& parent) {
             auto* row = new SettingsHotkeyRecorder(appState, &parent, monitoring);
             return RecorderPresentation{row, &row->recorder(), row->button(), [row] {
                                             // isVisible is true only when the window is shown as
                                             // well, so this gives an empty string before
                                             // window.show().
                                             return row->messageLabel()->isVisible()
                                                        ? row->messageLabel()->text()->text().toStdString()
                                                        : std::string();
                                         }};
         },
         refusal, failure.message()},
        {"setup window",
         [&](QWidget& parent) {
             // Unlike the other two, this control keeps its usual status line after a refused key.
             // Only a registration failure replaces it.
             auto* control = new OnboardingHotkeyRecorder(appState, view.frameClock, &parent, monitoring);
             return RecorderPresentation{control, &control->recorder(), control->button(),
                                         [control] { return control->status()->text().toStdString(); }};
         },
         "Works from any app", failure.message()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.window);
        // AppState is shared by the cases, so the failure left by the case before is cleared
        // first.
        appState.hotkeyRegistrationFailures.set({});
        QWidget window;
        const RecorderPresentation shown = test.make(window);
        // The window has no layout, so it and the widget both get a size by hand.
        window.resize(480, 240);
        shown.widget->resize(480, 200);
        window.show();

        // Sent to the button itself, and before any click, so a recording could only have been
        // started by Return.
        QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(shown.button, &returnKey);
        QCoreApplication::processEvents();
        EXPECT_FALSE(shown.recorder->isRecording()) << "Return is the window's: it presses the default button";

        shown.button->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(shown.recorder->isRecording());
        // A letter without modifiers is not usable as a shortcut, so the recorder refuses it and
        // waits for another.
        shown.recorder->handle(TarrowKeyDown{.keyCode = 0, .characters = "a"});
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown.recorder->isRecording()) << "a refused shortcut keeps the recording on";
        EXPECT_EQ(shown.message(), test.afterRefusal);

        // A second click ends the recording. The failure is set afterwards, so it is checked as
        // the message of an idle recorder.
        shown.button->click();
        appState.hotkeyRegistrationFailures.set({{"toggle", failure}});
        QCoreApplication::processEvents();
        EXPECT_FALSE(shown.recorder->isRecording());
        EXPECT_EQ(shown.message(), test.withFailure);

        window.hide();
        // The next case uses the same AppState, so no recording may still be marked as running
        // there.
        EXPECT_FALSE(appState.isRecordingHotkey());
    }
}

// The setup's shortcut step says where the shortcut cannot be grabbed for every app which command
// to bind instead, and where the desktop binds it, shows the keys the desktop assigned.
TEST_F(RecorderAndMenuTest, TheSetupsShortcutControlSaysWhoBindsTheShortcutAndWhatToBindWhereItCannotBeGrabbed)
{
    QWidget window;
    auto* control = new OnboardingHotkeyRecorder(appState, view.frameClock, &window, monitoring);
    window.resize(480, 240);
    window.show();
    QCoreApplication::processEvents();
    // With no binding set by the test, the shortcut shows as three separate key caps.
    EXPECT_EQ(control->shownKeys(), (std::vector<std::string>{"Ctrl", "Alt", "Space"}));
    EXPECT_EQ(control->status()->text(), "Works from any app");

    // The keys stay the same in this state, and only the status line changes to name the command a
    // person can bind.
    appState.hotkeyBinding = GlobalHotkeyBinding{.kind = GlobalHotkeyBinding::Kind::grabbedForXWindows};
    QCoreApplication::processEvents();
    EXPECT_EQ(control->shownKeys(), (std::vector<std::string>{"Ctrl", "Alt", "Space"}));
    EXPECT_EQ(control->status()->text().toStdString(),
              "Works while an X11 app is in front. To open Orvane from every app, bind " + DesktopShortcutText::shown()
                  + " to a key in your desktop’s keyboard settings.");

    int dialogs = 0;
    // Counts the requests to open the desktop's shortcut settings instead of opening anything.
    appState.desktopShortcutSettingsHandler = [&dialogs] { ++dialogs; };
    // The trigger text belongs to the desktop and may have any form, so it is shown as it is and
    // not split at the plus signs.
    appState.hotkeyBinding = GlobalHotkeyBinding{.kind = GlobalHotkeyBinding::Kind::desktop,
                                                 .desktopCanConfigure = true,
                                                 .triggers = {{"toggle", "Ctrl+Alt+Space"}}};
    QCoreApplication::processEvents();
    EXPECT_EQ(control->shownKeys(), std::vector<std::string>{"Ctrl+Alt+Space"}) << "the desktop's words, as one cap";
    EXPECT_EQ(control->status()->text(), "Set by your desktop. Click to change it there.");
    // While the desktop holds the shortcut, a click goes to the handler above and must not start a
    // recording.
    control->button()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(control->recorder().isRecording());
}

TEST_F(RecorderAndMenuTest, TheSettingsWindowsShortcutButtonIsNamedWithItsKeys)
{
    QWidget window;
    auto* row = new SettingsHotkeyRecorder(appState, &window, monitoring);
    window.show();
    // Fetched once and read again after the click, so the same interface has to report the
    // button's new state.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(row->button());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    // The name lists the keys with spaces and the value joins them with plus signs, so the two
    // need separate checks.
    EXPECT_EQ(button->text(QAccessible::Name), "Global shortcut, Ctrl Alt Space");
    EXPECT_EQ(button->text(QAccessible::Value), "Ctrl+Alt+Space");

    row->button()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(button->text(QAccessible::Name), "Recording global shortcut");
    EXPECT_EQ(button->text(QAccessible::Value), "Recording…");
}

// A menu's entries as the person sees them with their tags; a divider is "—".
std::vector<std::pair<std::string, std::string>> listedWithTags(const QComboBox* menu)
{
    std::vector<std::pair<std::string, std::string>> items;
    for (int index = 0; index < menu->count(); ++index) {
        // A divider has no data of its own, so its tag comes out empty.
        const QString tag = menu->itemData(index).toString();
        // QComboBox marks the rows made by insertSeparator with this word in the accessible
        // description role.
        const bool divider = menu->itemData(index, Qt::AccessibleDescriptionRole).toString() == "separator";
        items.emplace_back(divider ? "—" : menu->itemText(index).toStdString(), tag.toStdString());
    }
    return items;
}

TEST_F(RecorderAndMenuTest, TheDisplayMenuKeepsEachWindowsListAndTags)
{
    InMemoryUserDefaults defaults;
    // Built over the defaults declared just above, which therefore have to outlive it.
    AppPreferencesStore preferences{defaults, [] { return OutputLanguagePreference::english; }};
    FakeTarrowScreens screens;
    FakeTarrowDisplayIdentities identities;
    // The name "DP-1" ties this identity to the screen set on the next line; the menus show the
    // identity's name and use its uuid in the tag.
    identities.set("DP-1", {.id = 1, .uuid = "AAA", .name = "Dell U2720Q"});
    screens.setScreens({FakeTarrowScreens::screen("DP-1", {0, 0, 1920, 1080})});
    // No connected display has this uuid, so both menus have to add an entry to show the saved
    // choice.
    appState.replaceDisplayPreference(TarrowDisplayPreference::specific("ZZZ"));
    QCoreApplication::processEvents();

    // Both menus work on the same AppState, screens and identities, so a difference between the
    // lists comes from the menus themselves.
    DisplaySettingsSection shell(appState, screens, identities);
    AppearanceSettingsPage settings(appState, preferences, &screens, &identities);
    using Items = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(listedWithTags(shell.picker()), (Items{{"Built-in display", "builtIn"},
                                                     {"Primary display", "main"},
                                                     {"—", ""},
                                                     {"Dell U2720Q", "uuid:AAA"},
                                                     {"Saved display (not connected)", "uuid:ZZZ"}}));
    // The same choices as above, but without the divider and with tags in another form: "uuid:AAA"
    // there is "specific.AAA" here. Each menu has to read back its own form.
    EXPECT_EQ(listedWithTags(settings.displayMenu()), (Items{{"Built-in display", "builtIn."},
                                                             {"Primary display", "main."},
                                                             {"Dell U2720Q", "specific.AAA"},
                                                             {"Saved display (not connected)", "specific.ZZZ"}}));
    for (QComboBox* menu : {shell.picker(), settings.displayMenu()}) {
        EXPECT_EQ(menu->currentText(), "Saved display (not connected)");
    }

    // A choice in either menu is the same preference, and both menus follow it.
    shell.picker()->activated(shell.picker()->findText("Dell U2720Q"));
    // Emitting activated stands for a person's choice in the menu. The events must run before the
    // other menu is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(appState.displayPreference(), TarrowDisplayPreference::specific("AAA"));
    EXPECT_EQ(settings.displayMenu()->currentText(), "Dell U2720Q");
    // The saved display is now a connected one, so the extra entry has to go; findText gives -1
    // when nothing matches.
    EXPECT_EQ(settings.displayMenu()->findText("Saved display (not connected)"), -1);
    // The same check in the other direction: this menu makes the choice and the first one follows,
    // with its caption.
    settings.displayMenu()->activated(settings.displayMenu()->findText("Primary display"));
    QCoreApplication::processEvents();
    EXPECT_EQ(appState.displayPreference(), TarrowDisplayPreference::main());
    EXPECT_EQ(shell.picker()->currentText(), "Primary display");
    EXPECT_EQ(shell.captionLabel()->text(), "The chrome follows the primary display.");
}

} // namespace
