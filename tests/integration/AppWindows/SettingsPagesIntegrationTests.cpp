/*
 * Drives the settings window with real X input and compares what the widgets report, what the
 * stores and AppState hold, and what the screen shows. The fixture wires in-memory stores and X
 * services into a window controller, brings the window forward and finds its root view. A test
 * then sets preferences, moves to a page with open() and clicks or types through xdotool. That
 * input comes back through the X server some time later, so the tests wait for its visible effect
 * before they assert or send input that depends on it.
 */
#include "AppWindowStores.h"
#include "RandrTestMonitors.h"
#include "RootScreenshot.h"
#include "WaitUntil.h"
#include "Xdotool.h"

#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/System/TarrowKeyboardMapping.h"
#include "UnusedBrowser.h"
#include "Views/OrvaneViewContext.h"
#include "Views/Settings/OrvaneSettingsWindow.h"
#include "Views/Settings/OrvaneSettingsWindowController.h"
#include "Views/Settings/Pages/AISettingsPage.h"
#include "Views/Settings/Pages/ActionsSettingsPage.h"
#include "Views/Settings/Pages/AppearanceSettingsPage.h"
#include "Views/Settings/Pages/SettingsHotkeyRecorder.h"
#include "Views/Settings/Pages/ShortcutsSettingsPage.h"
#include "Views/Settings/SettingsRootView.h"
#include "TarrowKit/App/Views/Controls/TarrowComboBox.h"
#include "linux/BootTimeClock.h"
#include "linux/qt/QtPlainTextPasteboard.h"
#include "linux/qt/QtTarrowScreens.h"
#include "linux/x11/X11KeyboardMapping.h"
#include "linux/x11/XRandrDisplayIdentities.h"
#include "linux/x11/XcbConnection.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QWindow>

#include <cstdlib>

#include <gtest/gtest.h>

// The Actions, Appearance and Shortcuts pages in the real settings window, as a person meets
// them: on an X server with openbox (and picom when COMPOSITOR=true), driven with xdotool and
// photographed whole, light and dark.
namespace {

// Runs the event loop for a fixed time, for effects that offer no condition to wait on, such as
// painting. Each pass handles events for up to 10 ms and then sleeps 5 ms so as not to spin, so
// the default 400 ms takes at most about 80 passes and may overrun slightly.
void letSettingsPagesSettle(int milliseconds = 400)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Settles first so that pending paints reach the screen before it is grabbed. The fatal assertion
// on a null image leaves just this helper, and the calling test goes on. The environment's suffix
// goes before the extension: with "-x", "settings-actions-light" is saved as
// "settings-actions-light-x.png", which keeps two runs from overwriting each other.
void photographSettingsPage(const QString& name)
{
    letSettingsPagesSettle();
    const QImage screen = rootScreenshot();
    ASSERT_FALSE(screen.isNull());
    QDir().mkpath(APP_WINDOWS_SCREENSHOT_FOLDER);
    const QString suffix = qEnvironmentVariable("APP_WINDOWS_SCREENSHOT_SUFFIX");
    EXPECT_TRUE(screen.save(QString(APP_WINDOWS_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png"));
}

// Clicks the screen position of the widget's centre, so the press lands on whatever window is on
// top there. The widget must be shown, and a list opened earlier must be gone first. The 80 ms
// lets the pointer's arrival be handled before the button goes down.
void pressOnSettingsControl(const QWidget* widget)
{
    const QPoint point = widget->mapToGlobal(widget->rect().center());
    movePointerTo(point);
    letSettingsPagesSettle(80);
    xdotool({"click", "1"});
}

// Members are built from top to bottom and destroyed in reverse, and several take references to
// earlier ones: the mapping and the identities need the connection, the frame clock needs the
// clock, and the context needs both clocks, the pasteboard and the browser. Keep that order when
// adding a member.
struct SettingsPagesOnXTest : testing::Test {
    AppWindowStores stores;
    InMemoryUserDefaults shellDefaults;
    XcbConnection connection;
    X11KeyboardMapping mapping{connection};
    QtTarrowScreens screens;
    XRandrDisplayIdentities identities{connection};
    BootTimeClock clock;
    TarrowFrameClock frameClock{clock};
    QtPlainTextPasteboard pasteboard;
    UnusedBrowser browser;
    OrvaneViewContext context{clock, frameClock, [] { return Date::now(); }, pasteboard, browser, {}};
    std::unique_ptr<AppState> appState;
    int quits = 0;
    std::unique_ptr<OrvaneSettingsWindowController> controller;
    SettingsRootView* root = nullptr;

    void SetUp() override
    {
        // Both installs come before AppState is built, so that anything its constructor looks up
        // through them meets the in-memory defaults and this connection's mapping.
        TarrowPreferenceStorage::install(shellDefaults);
        TarrowKeyboardMapping::install(mapping);
        appState = std::make_unique<AppState>();
        // Accepts whatever hotkey it is given and puts it into AppState at once. The shortcut test
        // can therefore follow a recorded chord from the key press to AppState without a refusal
        // from this handler.
        appState->hotkeyRebindHandler = [this](const TarrowHotkey& hotkey) {
            appState->replaceHotkey(hotkey);
            return HotkeyRebindResult::accepted();
        };
        // The services point at members of this fixture, so the controller has to go before them.
        // Quitting just raises a counter, which keeps the test process alive and lets a test tell
        // no quit from one.
        controller = std::make_unique<OrvaneSettingsWindowController>(stores.services({.appState = appState.get(),
                                                                                       .screens = &screens,
                                                                                       .displayIdentities = &identities,
                                                                                       .viewContext = &context,
                                                                                       .onQuit = [this] { ++quits; }}));
        controller->bringForward();
        // Keys sent by xdotool without a window go to whichever window has the focus, so no test
        // may start before this one is active.
        ASSERT_TRUE(waitUntil([&] { return controller->window().isActiveWindow(); }));
        // The static cast relies on the controller's window being an OrvaneSettingsWindow. The
        // dynamic cast yields null for any other content, which the assertion below turns into a
        // failure before a test uses the pointer.
        root = dynamic_cast<SettingsRootView*>(static_cast<OrvaneSettingsWindow&>(controller->window()).content());
        ASSERT_NE(root, nullptr);
    }

    // GoogleTest calls this even when an assertion in SetUp failed. That works because the
    // controller is created before the first of those assertions. Resetting it here ends it while
    // the state and services it points to still exist.
    void TearDown() override
    {
        controller->close();
        controller.reset();
    }

    // Returns the page now shown, or null when its type is not Page, so callers assert before use.
    // The pointer is meant for the time until the next navigation: tests ask again after moving
    // and do not go back to an earlier page's widgets.
    template <typename Page>
    Page* open(SettingsCategory category)
    {
        root->navigate(category);
        letSettingsPagesSettle(100);
        return dynamic_cast<Page*>(root->page());
    }
};

TEST_F(SettingsPagesOnXTest, DarkChosenInTheThemeMenuDarkensTheWindowAtOnce)
{
    // The starting scheme is set explicitly, because the lightness comparison further down needs a
    // light window to start from.
    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::light);
    stores.preferences.summaryInstructions.set("Focus on decisions.");
    ASSERT_NE(open<ActionsSettingsPage>(SettingsCategory::actions), nullptr);
    photographSettingsPage("settings-actions-light");
    auto* page = open<AppearanceSettingsPage>(SettingsCategory::appearance);
    ASSERT_NE(page, nullptr);
    photographSettingsPage("settings-appearance-light");
    pressOnSettingsControl(page->displayMenu());
    ASSERT_TRUE(waitUntil([&] { return page->displayMenu()->view()->isVisible(); })) << "the display menu opens";
    photographSettingsPage("settings-appearance-display-menu-light");
    xdotool({"key", "--clearmodifiers", "Escape"});
    // The list has to be gone before the theme menu is clicked, or the open popup could take that
    // press.
    ASSERT_TRUE(waitUntil([&] { return !page->displayMenu()->view()->isVisible(); }));
    // Read before the choice is made, as the reference for the darker colour expected afterwards.
    const QColor lightWindow = controller->window().palette().color(QPalette::Window);

    pressOnSettingsControl(page->themeMenu());
    ASSERT_TRUE(waitUntil([&] { return page->themeMenu()->view()->isVisible(); })) << "the menu opens";
    // End goes to the last entry and Return chooses it. This depends on Dark being last in the
    // menu; another order would show up as a timeout in the wait on the stored appearance.
    xdotool({"key", "--clearmodifiers", "End"});
    xdotool({"key", "--clearmodifiers", "Return"});
    ASSERT_TRUE(waitUntil([&] { return stores.preferences.interfaceAppearance() == OrvaneInterfaceAppearance::dark; }));
    // There is no further settling between the store reporting dark and this read, so a palette
    // that followed only later would fail here.
    EXPECT_LT(controller->window().palette().color(QPalette::Window).lightness(), lightWindow.lightness())
        << "darkened in the same turn as the choice";
    EXPECT_EQ(page->themeMenu()->currentText(), "Dark");
    photographSettingsPage("settings-appearance-dark");
    pressOnSettingsControl(page->displayMenu());
    ASSERT_TRUE(waitUntil([&] { return page->displayMenu()->view()->isVisible(); }));
    photographSettingsPage("settings-appearance-display-menu-dark");
    xdotool({"key", "--clearmodifiers", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return !page->displayMenu()->view()->isVisible(); }));
    ASSERT_NE(open<ActionsSettingsPage>(SettingsCategory::actions), nullptr);
    photographSettingsPage("settings-actions-dark");
}

// Leaves out entries without text, since QComboBox counts separators as items. A menu holding "A",
// a separator and "B" gives two titles, so positions in the result are not menu indexes.
std::vector<std::string> menuTitles(const QComboBox& menu)
{
    std::vector<std::string> titles;
    for (int index = 0; index < menu.count(); ++index) {
        if (!menu.itemText(index).isEmpty()) {
            titles.push_back(menu.itemText(index).toStdString());
        }
    }
    return titles;
}

// Two screens that send no EDID, as a virtual machine has, are both in the display menu while
// the page is open; the one chosen is stored by its identifier and stays chosen while it is away.
TEST_F(SettingsPagesOnXTest, TheDisplayMenuListsTwoScreensWithoutEdidAndKeepsTheChosenOne)
{
    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::light);
    auto* page = open<AppearanceSettingsPage>(SettingsCategory::appearance);
    ASSERT_NE(page, nullptr);
    QComboBox& menu = *page->displayMenu();
    // Written out instead of being read from the page, so the test also fails if the identifier
    // worked out for this monitor changes, which would leave stored choices matching nothing.
    const std::string second = "04415595-ED26-5099-8A82-5CC39EF8B542";
    {
        RandrTestMonitors monitors;
        // The two areas lie side by side and meet at x = 640. The first is added with "screen" and
        // listed under that text; the second is added without one and listed as Virtual-2.
        ASSERT_TRUE(monitors.add("Virtual-1", QRect(0, 0, 640, 800), "screen"));
        ASSERT_TRUE(monitors.add("Virtual-2", QRect(640, 0, 640, 800), std::nullopt));
        const std::vector<std::string> listed{"Built-in display", "Primary display", "screen", "Virtual-2"};
        // The page was opened before the monitors were added, so this list can only come from the
        // page updating itself.
        ASSERT_TRUE(waitUntil([&] { return menuTitles(menu) == listed; }))
            << "the open page follows the screens: " << testing::PrintToString(menuTitles(menu));

        pressOnSettingsControl(&menu);
        ASSERT_TRUE(waitUntil([&] { return menu.view()->isVisible(); })) << "the display menu opens";
        photographSettingsPage("settings-appearance-display-menu-two-screens");
        // Virtual-2 is the last of the four titles, so End followed by Return picks it.
        xdotool({"key", "--clearmodifiers", "End"});
        xdotool({"key", "--clearmodifiers", "Return"});
        ASSERT_TRUE(
            waitUntil([&] { return appState->displayPreference() == TarrowDisplayPreference::specific(second); }));
        EXPECT_EQ(menu.currentText(), "Virtual-2");
    }
    // The inner scope has ended and taken the monitors with it. The changed text shows that the
    // menu noticed, and the check after it shows that noticing did not overwrite the stored
    // choice.
    ASSERT_TRUE(waitUntil([&] { return menu.currentText() == "Saved display (not connected)"; }));
    EXPECT_EQ(appState->displayPreference(), TarrowDisplayPreference::specific(second));
}

TEST_F(SettingsPagesOnXTest, AShortcutIsRecordedAndCtrlQMeanwhileIsRefusedAndQuitsNothing)
{
    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::light);
    // An uneven value on purpose: a control that snapped 0.33 to a step of its own and wrote that
    // back would change the store, which is checked once the page has been open for a while.
    stores.preferences.doubleCopyInterval.set(0.33);
    auto* page = open<ShortcutsSettingsPage>(SettingsCategory::shortcuts);
    ASSERT_NE(page, nullptr);
    SettingsHotkeyRecorder* row = page->hotkeyRecorder();
    EXPECT_EQ(row->button()->text(), "Ctrl+Alt+Space");
    photographSettingsPage("settings-shortcuts-light");
    EXPECT_EQ(stores.preferences.doubleCopyInterval(), 0.33) << "opening the page rounds nothing into the store";

    pressOnSettingsControl(row->button());
    // Ctrl+Q must not be sent before recording has begun, because outside a recording the same
    // keys count as a quit, as the end of this test shows.
    ASSERT_TRUE(waitUntil([&] { return row->button()->text() == "Recording…"; }));
    xdotool({"key", "--clearmodifiers", "ctrl+q"});
    ASSERT_TRUE(waitUntil([&] { return row->recorder().feedbackMessage().has_value(); }));
    EXPECT_EQ(*row->recorder().feedbackMessage(), "Ctrl+Q is reserved for Quit. Choose another shortcut.");
    // Something that should not happen cannot be waited for, so a stray quit gets 200 ms to arrive
    // before the counter is read.
    letSettingsPagesSettle(200);
    EXPECT_EQ(quits, 0) << "the recorder took the press: nothing quits";
    // A refusal leaves the recorder running, which is why the next chord is sent without pressing
    // the button again.
    EXPECT_TRUE(row->recorder().isRecording());
    EXPECT_TRUE(controller->isWindowVisible());
    photographSettingsPage("settings-shortcuts-recording-light");

    xdotool({"key", "--clearmodifiers", "ctrl+shift+o"});
    ASSERT_TRUE(waitUntil([&] { return row->button()->text() == "Ctrl+Shift+O"; }));
    // The button's text alone could be local to the row. This confirms that the chord went through
    // the rebind handler into AppState.
    EXPECT_EQ(appState->hotkey().display(), "Ctrl+Shift+O");
    EXPECT_FALSE(row->recorder().isRecording());
    EXPECT_FALSE(row->messageLabel()->isVisible());

    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::dark);
    // Starts a second recording that is never finished, so that leaving the page has something to
    // end.
    pressOnSettingsControl(row->button());
    ASSERT_TRUE(waitUntil([&] { return row->recorder().isRecording(); }));
    photographSettingsPage("settings-shortcuts-recording-dark");
    open<ActionsSettingsPage>(SettingsCategory::actions);
    // Asked of AppState and not of the row, because the row belongs to the page that has just been
    // left.
    EXPECT_FALSE(appState->isRecordingHotkey()) << "leaving the page ends the recording";
    open<AppearanceSettingsPage>(SettingsCategory::appearance);
    EXPECT_FALSE(appState->isRecordingHotkey());

    // The counterpart of the earlier refusal: it shows that Ctrl+Q does reach the window and raise
    // the counter, so the zero above was the recorder's doing.
    xdotool({"key", "--clearmodifiers", "ctrl+q"});
    ASSERT_TRUE(waitUntil([&] { return quits == 1; })) << "with no recording Ctrl+Q quits again";
}

// Keyboard focus stays keyboard focus, with its outline, when the menu's list closes with Return
// and when the person switches to another window and back with Alt+Tab.
TEST_F(SettingsPagesOnXTest, AMenuKeepsItsKeyboardOutlineAfterItsListAndAnotherWindow)
{
    stores.preferences.interfaceAppearance.set(OrvaneInterfaceAppearance::light);
    // Alt+Tab needs a second window to go to. Showing it may take the focus, so the settings
    // window is brought forward again once this one is on screen.
    QWidget other;
    other.setWindowTitle("Another window");
    other.setGeometry(900, 500, 200, 120);
    other.show();
    ASSERT_TRUE(waitUntil([&] { return other.windowHandle() && other.windowHandle()->isExposed(); }));
    controller->bringForward();
    ASSERT_TRUE(waitUntil([&] { return controller->window().isActiveWindow(); }));
    // The pointer is parked and no button is pressed in this test, so the menu's focus can come
    // from the keyboard alone.
    movePointerTo(QPoint(1270, 790));
    auto* page = open<ActionsSettingsPage>(SettingsCategory::actions);
    ASSERT_NE(page, nullptr);
    auto* menu = dynamic_cast<TarrowComboBox*>(page->summaryLengthMenu());
    ASSERT_NE(menu, nullptr);
    // Reads the pixel from a screenshot, so it tests what was drawn and not what the widget
    // claims. The three channel differences are added: against a highlight of (50, 140, 200), a
    // shown (60, 150, 210) differs by 30 and counts as the outline, while white differs by 375 and
    // does not.
    const auto outlineShows = [&] {
        letSettingsPagesSettle(200);
        // The field's top border: the row of pixels the 2-point outline covers whole.
        const QRectF field = menu->fieldRect();
        const QPoint border =
            menu->mapToGlobal(QPoint(static_cast<int>(field.center().x()), static_cast<int>(field.top())));
        const QColor shown = rootScreenshot().pixelColor(border);
        const QColor highlight = menu->palette().color(QPalette::Active, QPalette::Highlight);
        return std::abs(shown.red() - highlight.red()) + std::abs(shown.green() - highlight.green())
                   + std::abs(shown.blue() - highlight.blue())
               < 60;
    };

    // Stops at the menu or after 40 presses, so an unreachable menu fails the assertion below
    // instead of looping forever. The 60 ms lets each Tab be handled before the focus is asked for
    // again.
    for (int presses = 0; presses < 40 && !menu->hasFocus(); ++presses) {
        xdotool({"key", "--clearmodifiers", "Tab"});
        letSettingsPagesSettle(60);
    }
    ASSERT_TRUE(menu->hasFocus()) << "Tab reaches the menu";
    EXPECT_TRUE(menu->hasKeyboardFocus());
    EXPECT_TRUE(outlineShows()) << "Tab";
    const QString before = menu->currentText();

    xdotool({"key", "--clearmodifiers", "space"});
    ASSERT_TRUE(waitUntil([&] { return menu->view()->isVisible(); })) << "Space opens the list";
    letSettingsPagesSettle(150);
    // The key is picked so that the choice really changes: from "Short" it goes down, and from any
    // other entry up. Pressing Return on the same entry would make the comparison below fail.
    xdotool({"key", "--clearmodifiers", before == "Short" ? "Down" : "Up"});
    xdotool({"key", "--clearmodifiers", "Return"});
    // A hidden list is not enough, since the focus has to be back on the menu before its outline
    // is looked at.
    ASSERT_TRUE(waitUntil([&] { return !menu->view()->isVisible() && menu->hasFocus(); }));
    EXPECT_NE(menu->currentText(), before) << "Return chose the other entry";
    EXPECT_TRUE(menu->hasKeyboardFocus());
    EXPECT_TRUE(outlineShows()) << "after the list closed with Return";
    photographSettingsPage("settings-actions-menu-keyboard-focus");

    xdotool({"key", "--clearmodifiers", "alt+Tab"});
    ASSERT_TRUE(waitUntil([&] { return !controller->window().isActiveWindow(); })) << "Alt+Tab leaves";
    letSettingsPagesSettle(200);
    xdotool({"key", "--clearmodifiers", "alt+Tab"});
    ASSERT_TRUE(waitUntil([&] { return controller->window().isActiveWindow() && menu->hasFocus(); }))
        << "Alt+Tab comes back";
    // Qt gives the focus back with a window-activation reason and not a Tab reason, so the menu
    // has to remember that its focus came from the keyboard.
    EXPECT_TRUE(menu->hasKeyboardFocus());
    EXPECT_TRUE(outlineShows()) << "after Alt+Tab away and back";
    photographSettingsPage("settings-actions-menu-keyboard-focus-after-alt-tab");
}

// Each page's menus open their list in the window's scheme, light and dark; photographed open.
TEST_F(SettingsPagesOnXTest, EveryPagesMenuOpensItsListInTheWindowsScheme)
{
    // A failed assertion in here leaves the lambda alone, and the loop below carries on with the
    // next menu. The photograph's name is added to the messages to tell which menu failed.
    const auto openMenu = [this](QComboBox* menu, const QString& photograph, bool dark) {
        pressOnSettingsControl(menu);
        ASSERT_TRUE(waitUntil([&] { return menu->view()->isVisible(); })) << photograph.toStdString();
        photographSettingsPage(photograph);
        // Rendering the viewport directly keeps other windows out of the picture. The sample sits
        // just inside the bottom right corner, measured on the image itself: in one 200 pixels
        // wide, x is 198. Lightness runs from 0 to 255, and below 128 counts as dark.
        const QImage list = menu->view()->viewport()->grab().toImage();
        const QColor corner = list.pixelColor(list.width() - 2, list.height() - 2);
        EXPECT_EQ(corner.lightness() < 128, dark) << photograph.toStdString() << ": the list takes the window's scheme";
        // Escape closes the list without choosing, so the dark round meets the same settings as
        // the light one.
        xdotool({"key", "--clearmodifiers", "Escape"});
        ASSERT_TRUE(waitUntil([&] { return !menu->view()->isVisible(); }));
    };
    // Both schemes run in the same window, so the second round also covers lists opened after a
    // switch from light to dark.
    for (const bool dark : {false, true}) {
        stores.preferences.interfaceAppearance.set(dark ? OrvaneInterfaceAppearance::dark
                                                        : OrvaneInterfaceAppearance::light);
        const QString scheme = dark ? "dark" : "light";
        auto* actions = open<ActionsSettingsPage>(SettingsCategory::actions);
        ASSERT_NE(actions, nullptr);
        openMenu(actions->summaryLengthMenu(), "settings-actions-menu-open-" + scheme, dark);
        auto* appearance = open<AppearanceSettingsPage>(SettingsCategory::appearance);
        ASSERT_NE(appearance, nullptr);
        openMenu(appearance->layoutMenu(), "settings-appearance-menu-open-" + scheme, dark);
        auto* ai = open<AISettingsPage>(SettingsCategory::ai);
        ASSERT_NE(ai, nullptr);
        openMenu(ai->providerMenu(), "settings-ai-menu-open-" + scheme, dark);
    }
}

} // namespace
