/*
 * Tests the result views' controls against a live X server, with clicks and keys sent by xdotool
 * and the outcome read from the widgets, the screen and the clipboard. A test builds a
 * ControlsWindow, adds views made with its context to the layout, and calls show before it maps
 * any widget to screen coordinates. Input arrives asynchronously, so each step waits for a state
 * before the next one relies on it. The clipboard tests look at the selection through OtherClient,
 * a separate X connection, so they see what another program would see.
 */
#include "../../application/Plugins/Core/FakePlugin.h"
#include "OrvaneCore/OrvaneHistoryItem.h"
#include "Plugins/Core/PluginRegistry.h"
#include "Plugins/UI/PluginActionBar.h"
#include "Plugins/UI/PluginActionButton.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "fake/InMemoryUserDefaults.h"
#include "OrvaneCore/OrvaneOutput.h"
#include "Ports/BrowserOpening.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "Views/Components/OrvaneActionTabs.h"
#include "Views/Components/OutputCopyButton.h"
#include "Views/OrvaneViewContext.h"
#include "Views/Result/OrvaneDetailView.h"
#include "Views/Result/OrvaneOutputSkeleton.h"
#include "Views/Result/OrvanePreparingDetailView.h"
#include "Views/Result/OrvaneOutputView.h"
#include "Views/Result/TranslationOriginalDisclosure.h"
#include "linux/BootTimeClock.h"
#include "linux/qt/QtPlainTextPasteboard.h"
#include "linux/x11/X11SelectionReader.h"
#include "linux/x11/XcbConnection.h"

#include "OutputViewsScreen.h"
#include "RunTask.h"
#include "WaitUntil.h"
#include "Xdotool.h"

#include <QApplication>
#include <QMessageBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// The action only decides which kind of prompt preferences the metadata carries: summarize gets
// the summary kind, anything else a translation into German.
OrvaneOutput outputOf(OrvaneAction action, std::string text)
{
    OrvaneOutput output;
    output.text = std::move(text);
    if (action == OrvaneAction::summarize) {
        output.generationMetadata.promptPreferences = OrvanePromptPreferences{SummaryPromptPreferences{}};
    } else {
        output.generationMetadata.promptPreferences = OrvanePromptPreferences{TranslationPromptPreferences{"German"}};
    }
    return output;
}

// The result views' context on the real clock and clipboard, and a dark panel-like window.
struct ControlsWindow {
    // The order matters: the frame clock is built from the clock, and the context from the members
    // above it. Destruction runs the other way, so the context goes before what it was built from.
    BootTimeClock clock;
    TarrowFrameClock frameClock{clock};
    QtPlainTextPasteboard pasteboard;
    NoBrowser browser;
    OrvaneViewContext context{clock, frameClock, [] { return Date::now(); }, pasteboard, browser, {}};
    TarrowEnvironment environment;
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);

    ControlsWindow()
    {
        TarrowAppearancePreferences preferences;
        preferences.chromePalette = TarrowChromePalette::dark;
        TarrowEnvironmentValues values;
        values.theme = TarrowResolvedTheme::resolve(preferences, TarrowAppearance::dark, false);
        values.colorScheme = TarrowAppearance::dark;
        environment.values = values;
        environment.attachTo(&window);
        window.setWindowTitle("Result controls");
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(24, 24, 26));
        window.setPalette(palette);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(10);
    }

    // The views go first, and the frame clock's wait ends while the clock still exists.
    ~ControlsWindow()
    {
        // Only direct children are deleted here, because each takes its own descendants with it; a
        // recursive list would delete nested widgets twice. The layout is not a widget and stays
        // with the window.
        qDeleteAll(window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        settle(100);
    }

    void show(int width, int height)
    {
        window.resize(width, height);
        window.move(60, 60);
        window.show();
        EXPECT_TRUE(waitUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
        settle();
    }
};

// A second client of the same X server, as another application would be.
struct OtherClient {
    XcbConnection connection{std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};
    BootTimeClock clock;

    // Asks the server and waits for the answer. A failed request gives XCB_WINDOW_NONE, the same
    // value as a clipboard without an owner. The reply is allocated by xcb and must be freed here.
    xcb_window_t clipboardOwner()
    {
        auto* xcb = connection.get();
        auto* reply =
            xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner(xcb, connection.atom("CLIPBOARD")), nullptr);
        const xcb_window_t owner = reply ? reply->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
        std::free(reply);
        return owner;
    }

    // Asks the clipboard's owner to convert its content to the named target. In these tests that
    // owner can be Qt in this same process, which answers only while its events are handled.
    std::optional<std::string> read(const char* target)
    {
        X11SelectionReader reader(connection, clock, connection.atom("CLIPBOARD"),
                                  {std::chrono::seconds(2), std::chrono::seconds(2), 1 << 20});
        return runTask(reader.convert(connection.atom(target), XCB_CURRENT_TIME));
    }

    QStringList targetNames()
    {
        QStringList names;
        // A failed read gives an empty list, so a caller that checks for required names fails
        // there.
        const auto atoms = read("TARGETS");
        if (!atoms) {
            return names;
        }
        auto* xcb = connection.get();
        // The answer is a packed row of 4-byte atoms: 12 bytes give offsets 0, 4 and 8, so three
        // names. A shorter remainder is ignored. The bytes are copied out because a string's data
        // need not be aligned for an atom.
        for (std::size_t offset = 0; offset + 4 <= atoms->size(); offset += 4) {
            xcb_atom_t atom = 0;
            std::memcpy(&atom, atoms->data() + offset, 4);
            auto* reply = xcb_get_atom_name_reply(xcb, xcb_get_atom_name(xcb, atom), nullptr);
            if (reply != nullptr) {
                // xcb does not end the name with a null, so its length has to be passed.
                names << QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
                std::free(reply);
            }
        }
        return names;
    }
};

} // namespace

TEST(ResultControlsIntegration, ACopyClickPutsExactlyTheTextOnTheClipboard)
{
    ControlsWindow controls;
    // Markdown marks, curly quotes and accented letters show whether the source text arrives byte
    // for byte, neither rendered nor re-encoded.
    const std::string text = "# Summary\n\n- **first** point\n- second point with “quotes” and ünïcödé\n";
    const OrvaneOutput output = outputOf(OrvaneAction::summarize, text);
    auto* view = new OrvaneOutputView(
        controls.context,
        {OrvaneHistoryItem(Uuid{}, "source", CopyMetadata{}, {}, Date{}), OrvaneAction::summarize, text, output, 15},
        false);
    controls.layout->addWidget(view);
    controls.show(460, 268);
    ASSERT_NE(view->copyButton(), nullptr);
    saveScreen("result-copy-idle");

    const QPoint centre = view->copyButton()->mapToGlobal(view->copyButton()->rect().center());
    // execute blocks until xdotool exits and returns its exit code. The click itself is handled
    // afterwards, while waitUntil runs.
    ASSERT_EQ(QProcess::execute("xdotool",
                                {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"}),
              0);
    ASSERT_TRUE(waitUntil([&] { return view->copyButton()->isCopied(); }));
    // Kept short because the copied state ends by itself, as the last line of this test expects.
    settle(150);
    saveScreen("result-copy-copied");

    OtherClient other;
    // An empty optional never equals a string, so a failed read fails this check too.
    EXPECT_EQ(other.read("UTF8_STRING"), text);
    const QStringList targets = other.targetNames();
    for (const char* required : {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "UTF8_STRING"}) {
        EXPECT_TRUE(targets.contains(required)) << required << " in " << targets.join(' ').toStdString();
    }
    // The reverse check: nothing beyond plain text and the protocol's own targets may be offered.
    // "text/plain;charset=utf-8" passes by its prefix, while "text/html" would fail.
    for (const QString& target : targets) {
        const bool textTarget = target.startsWith("text/plain") || target == "UTF8_STRING" || target == "STRING"
                                || target == "TEXT" || target == "COMPOUND_TEXT";
        const bool qtTarget =
            target == "TARGETS" || target == "MULTIPLE" || target == "TIMESTAMP" || target == "SAVE_TARGETS";
        EXPECT_TRUE(textTarget || qtTarget) << target.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return !view->copyButton()->isCopied(); }));
}

TEST(ResultControlsIntegration, AWriteTheServerRefusesIsReportedAndLeavesTheOtherOwner)
{
    ControlsWindow controls;
    controls.show(200, 100);
    QtPlainTextPasteboard pasteboard;
    // This process has to own the clipboard first, so that the other client really takes it over.
    ASSERT_TRUE(pasteboard.writePlainText("ours first"));

    OtherClient other;
    auto* xcb = other.connection.get();
    // A selection is owned by a window, so the other client needs one. It is one pixel in size and
    // never mapped, so it does not appear on the screen.
    const xcb_window_t window = xcb_generate_id(xcb);
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, window, other.connection.rootWindow(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Later than any event this process has handled: its next write carries an older time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    xcb_set_selection_owner(xcb, window, other.connection.atom("CLIPBOARD"), XCB_CURRENT_TIME);
    // Waiting for this reply also flushes the two requests queued above, so the takeover is
    // complete before the next write.
    ASSERT_EQ(other.clipboardOwner(), window);

    // The X server ignores a claim whose time is earlier than the last change of owner. The write
    // must return false, and the owner must still be the other window.
    EXPECT_FALSE(pasteboard.writePlainText("refused"));
    EXPECT_EQ(other.clipboardOwner(), window);
}

TEST(ResultControlsIntegration, TabsSkeletonAndDisclosureAsAPersonSeesThem)
{
    ControlsWindow controls;
    OrvaneActionTabs::Inputs inputs;
    inputs.selection = OrvaneAction::summarize;
    // The first row shows one action processing and the other failed. The inputs are then changed
    // for the second row: a finished summary, and a translation that has no phase because it is
    // still being prepared.
    inputs.phases[OrvaneAction::summarize] = OrvaneOutputPhase{OrvaneOutputPhase::Processing{{}, ""}};
    inputs.phases[OrvaneAction::translate] = OrvaneOutputPhase{OrvaneOutputPhase::Failure{"Failed.", {}}};
    auto* generating = new OrvaneActionTabs(controls.context, inputs, {});
    inputs.selection = OrvaneAction::translate;
    inputs.phases[OrvaneAction::summarize] =
        OrvaneOutputPhase{OrvaneOutputPhase::Result{outputOf(OrvaneAction::summarize, "x")}};
    inputs.phases.erase(OrvaneAction::translate);
    inputs.preparingAction = OrvaneAction::translate;
    inputs.allowsSelection = false;
    auto* preparing = new OrvaneActionTabs(controls.context, inputs, {});
    auto* skeleton = new OrvaneOutputSkeleton(controls.context, OrvaneAction::summarize);
    auto* disclosure = new TranslationOriginalDisclosure(
        controls.context, "مرحبا بالعالم. هذا هو النص الأصلي الذي تم نسخه وترجمته، ويظهر من اليمين إلى اليسار.");
    controls.layout->addWidget(generating);
    controls.layout->addWidget(preparing);
    controls.layout->addWidget(skeleton);
    controls.layout->addWidget(disclosure);
    // The stretch takes the spare height, so the four views stay together at the top.
    controls.layout->addStretch();
    controls.show(460, 520);
    EXPECT_TRUE(skeleton->isAnimating());
    saveScreen("result-tabs-skeleton");

    // Mapped only after show, when the layout has given the header its final place.
    const QPoint header = disclosure->header()->mapToGlobal(disclosure->header()->rect().center());
    ASSERT_EQ(QProcess::execute("xdotool",
                                {"mousemove", QString::number(header.x()), QString::number(header.y()), "click", "1"}),
              0);
    ASSERT_TRUE(waitUntil([&] { return disclosure->isExpanded(); }));
    // Gives the disclosure time to finish opening before the screenshot.
    settle(400);
    saveScreen("result-disclosure-open");
}

TEST(ResultControlsIntegration, FailureAndPreparingViewsAsAPersonSeesThem)
{
    ControlsWindow controls;
    const OrvaneHistoryItem item(Uuid{}, "source", CopyMetadata{}, {}, Date{});
    // The phases hold a failure for the same action that is selected, which is what makes the view
    // choose its failure content.
    auto* failed = new OrvaneDetailView(
        controls.context,
        {item,
         OrvaneAction::summarize,
         {{OrvaneAction::summarize,
           OrvaneOutputPhase{OrvaneOutputPhase::Failure{"The model is overloaded. Try again later.", {}}}}},
         15},
        {}, {});
    auto* preparing = new OrvanePreparingDetailView(controls.context, OrvaneAction::translate);
    controls.layout->addWidget(failed);
    controls.layout->addWidget(preparing);
    controls.show(460, 640);
    EXPECT_EQ(failed->content(), OrvaneDetailView::Content::failure);
    saveScreen("result-failure-preparing");
}

// Keyboard focus stays keyboard focus, with its outline, when the person switches to another
// window and back with Alt+Tab, and when the plug-in's "save again?" alert is cancelled.
TEST(ResultControlsIntegration, KeyboardFocusKeepsItsOutlineThroughAnotherWindowAndTheSaveAgainAlert)
{
    InMemoryUserDefaults defaults;
    // Installed before the state and the registry are made. The defaults are declared first, so
    // they also outlive both.
    TarrowPreferenceStorage::install(defaults);
    AppState state;
    PluginRegistry::Plugins plugins;
    plugins.push_back(std::make_unique<FakePlugin>(OrvanePluginID::notion, "Notion"));
    // The pointer is taken before the list is moved into the registry. It stays valid because
    // moving a vector of unique_ptr leaves the objects where they are.
    auto* notion = static_cast<FakePlugin*>(plugins.back().get());
    notion->automaticSave = false;
    PluginRegistry registry(std::move(plugins), defaults, [](OrvanePluginID, OrvanePluginInvocationSource) {});

    // Gives Alt+Tab somewhere to go. It is shown before the controls window, which is activated
    // later, and placed far enough right that the two should not overlap.
    QWidget other;
    other.setWindowTitle("Another window");
    other.setGeometry(900, 500, 200, 120);
    other.show();
    ASSERT_TRUE(waitUntil([&] { return other.windowHandle() && other.windowHandle()->isExposed(); }));

    ControlsWindow controls;
    // The values are read, changed and assigned back as a whole, which keeps the dark theme set by
    // ControlsWindow.
    TarrowEnvironmentValues values = controls.environment.values();
    values.appState = &state;
    controls.environment.values = values;
    auto* tabs = new OrvaneActionTabs(controls.context, {}, [](OrvaneAction) {});
    auto* bar = new PluginActionBar(controls.context, registry, makeExecution("A saved result"));
    controls.layout->addWidget(tabs);
    controls.layout->addWidget(bar, 0, Qt::AlignLeft);
    controls.layout->addStretch();
    // Keeps the pointer away from both windows, so that hovering does not alter what the
    // screenshots and colour checks see.
    movePointerTo(QPoint(1270, 790));
    controls.show(360, 160);
    controls.window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return controls.window.isActiveWindow(); }));

    // The keyboard focus and theme checks need this button type; any other type gives null and
    // stops the test below.
    auto* tab = dynamic_cast<TarrowEnvironmentButton*>(tabs->tab(OrvaneAction::translate));
    auto* save = bar->button(OrvanePluginID::notion);
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(save, nullptr);
    // The unselected tab has no fill: its left edge shows the outline or the strip.
    const auto outlineShows = [&] {
        settle(200);
        const QPoint edge = tab->mapToGlobal(QPoint(0, tab->height() / 2));
        const QColor shown = QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(edge);
        const QColor accent = tab->environment().theme.accent;
        return std::abs(shown.red() - accent.red()) + std::abs(shown.green() - accent.green())
                   + std::abs(shown.blue() - accent.blue())
               < 90;
    };
    // Presses Tab until the control has focus, at most ten times, and not at all if it already has
    // it. The pause lets each key take effect before the next check; otherwise another press could
    // move past the control.
    const auto tabTo = [&](QWidget* control) {
        for (int presses = 0; presses < 10 && !control->hasFocus(); ++presses) {
            xdotool({"key", "--clearmodifiers", "Tab"});
            settle(60);
        }
        return control->hasFocus();
    };

    ASSERT_TRUE(tabTo(tab));
    EXPECT_TRUE(tab->hasKeyboardFocus());
    EXPECT_TRUE(outlineShows()) << "Tab";
    xdotool({"key", "--clearmodifiers", "alt+Tab"});
    // The switch must be seen to happen, or the second Alt+Tab could be sent too early and the
    // return would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return !controls.window.isActiveWindow(); })) << "Alt+Tab leaves";
    settle(200);
    xdotool({"key", "--clearmodifiers", "alt+Tab"});
    ASSERT_TRUE(waitUntil([&] { return controls.window.isActiveWindow() && tab->hasFocus(); })) << "Alt+Tab comes back";
    EXPECT_TRUE(tab->hasKeyboardFocus());
    EXPECT_TRUE(outlineShows()) << "after Alt+Tab away and back";
    saveScreen("result-tab-keyboard-focus-after-alt-tab");

    ASSERT_TRUE(tabTo(save));
    xdotool({"key", "--clearmodifiers", "Return"});
    // Both conditions are needed: the save may be recorded while the button is still disabled, and
    // a disabled button cannot take the focus that tabTo wants.
    ASSERT_TRUE(waitUntil([&] { return !notion->saved.empty() && save->isEnabled(); })) << "the first save";
    // The button was disabled while it saved, which moved the focus on.
    ASSERT_TRUE(tabTo(save));
    xdotool({"key", "--clearmodifiers", "Return"});
    // Waiting for the alert to be the active window matters, because Escape goes to whichever
    // window has the keyboard.
    ASSERT_TRUE(waitUntil([&] { return save->repeatAlert() != nullptr && save->repeatAlert()->isActiveWindow(); }))
        << "a saved result asks first";
    EXPECT_FALSE(save->hasKeyboardFocus());
    settle(200);
    xdotool({"key", "--clearmodifiers", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return save->repeatAlert() == nullptr && save->hasFocus(); }))
        << "Escape cancels the alert and the focus comes back";
    // Still one: the second Return only opened the alert, and cancelling it saved nothing.
    EXPECT_EQ(notion->saved.size(), 1u);
    EXPECT_TRUE(save->hasKeyboardFocus());
    // The focus flag is checked at once, but the outline's amount gets time to reach 1 before the
    // screenshot.
    EXPECT_TRUE(waitUntil([&] { return save->focusAmount() == 1; })) << "its outline is back";
    saveScreen("result-plugin-keyboard-focus-after-alert");
}
