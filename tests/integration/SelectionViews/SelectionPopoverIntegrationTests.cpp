/*
 * Drives the selection picker and its popover with pointer and key events sent through xdotool,
 * then checks focus, written values, geometry and screen pixels. A PickerWindow puts the picker in
 * a small window and returns from its constructor after waiting for that window to be exposed;
 * open() then clicks the trigger and waits for the search field to have focus, so that keys sent
 * next go to it. Values the picker writes collect in a vector, which lets a test tell a choice
 * from a mere closing. Input reaches the program through the X server, so an action is followed by
 * a wait for its effect before the next step depends on it.
 */
#include "Views/Components/OrvaneSelectionPicker.h"
#include "Views/Components/OrvaneSelectionPopover.h"
#include "WaitUntil.h"
#include "Xdotool.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// The condition never holds, so the wait runs to its full limit. It serves where no state can be
// polled, such as a finished repaint, or where a test must show that nothing more happens.
void popoverSettle(int milliseconds = 300)
{
    waitUntil([] { return false; }, milliseconds);
}

// No --sync: it waits for the pointer to move, forever when it is already there.
void popoverClickAt(const QPoint& point)
{
    // The coordinates are those of the whole screen, so callers map widget points to global ones
    // first.
    xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())});
    popoverSettle(60);
    xdotool({"click", "1"});
}

// ASSERT_TRUE returns from this helper alone: an image that cannot be saved fails the test, but
// the test's later steps still run. With the suffix variable set to "-a", the name "x" is written
// as "x-a.png"; unset, it is "x.png".
void popoverSaveScreen(const QString& name)
{
    QDir().mkpath(SELECTION_SCREENSHOT_FOLDER);
    // Window 0 stands for the whole screen, which is needed because the popover is a window of its
    // own and would be missing from a grab of the picker's window.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString suffix = qEnvironmentVariable("SELECTION_SCREENSHOT_SUFFIX");
    ASSERT_TRUE(screen.save(QString(SELECTION_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png"));
}

// The tests rely on this order and these texts. "gem" matches three models, with Gemini 2.5 Pro
// first and Gemini 2.5 Flash second, and "openai/gpt-4o" is the seventh of eleven, in the second
// section.
std::vector<OrvaneSelectionPicker::Section> modelSections()
{
    const TarrowSchemeColor success{QColor(52, 168, 83), QColor(48, 209, 88)};
    const TarrowSchemeColor warning{QColor(214, 130, 0), QColor(255, 159, 10)};
    const auto item = [](std::string value, std::string title, std::string provider, std::string logo) {
        // The value is copied, not moved, because searchTerms reads it again below; a move here
        // would leave the first search term unspecified.
        return OrvaneSelectionItem<std::string>{.value = value,
                                                .title = std::move(title),
                                                .icon = OrvaneSelectionIcon::system(std::move(logo)),
                                                .searchTerms = {value, std::move(provider)}};
    };
    return {
        {"latest",
         "Latest",
         success,
         {item("google/gemini-2.5-pro", "Gemini 2.5 Pro", "Google Gemini", "sparkles"),
          item("google/gemini-2.5-flash", "Gemini 2.5 Flash", "Google Gemini", "sparkles"),
          item("openai/gpt-5", "GPT-5", "OpenAI", "circle"),
          item("openai/gpt-5-mini", "GPT-5 mini", "OpenAI", "circle"),
          item("anthropic/claude-opus-4", "Claude Opus 4", "Claude", "asterisk"),
          item("anthropic/claude-sonnet-4", "Claude Sonnet 4", "Claude", "asterisk")}},
        {"previous",
         "Previous",
         warning,
         {item("openai/gpt-4o", "GPT-4o", "OpenAI", "circle"), item("openai/gpt-4.1", "GPT-4.1", "OpenAI", "circle"),
          item("google/gemini-1.5-pro", "Gemini 1.5 Pro", "Google Gemini", "sparkles"),
          item("meta-llama/llama-3.3-70b", "Llama 3.3 70B", "OpenRouter", "circle"),
          item("mistralai/mistral-large", "Mistral Large", "OpenRouter", "circle")}},
    };
}

// A settings-like window with a model row: the picker at the row's trailing edge.
struct PickerWindow {
    QWidget window;
    // Created without a parent; adding it to the layout makes the window its owner, so this
    // pointer is valid as long as the window member.
    OrvaneSelectionPicker* picker =
        new OrvaneSelectionPicker("Choose a model", "Search models", "Model", OrvaneSelectionPickerChrome::standard);
    std::vector<std::string> writes;

    explicit PickerWindow(QPoint position = QPoint(80, 80))
    {
        window.setWindowTitle("Model");
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(picker, 0, Qt::AlignRight | Qt::AlignTop);
        layout->addStretch();
        picker->setSections(modelSections());
        picker->setSelection("openai/gpt-4o");
        // Set after the starting selection, so that writes holds what later choices produce. The
        // callback keeps this, which is sound because the QWidget member makes the struct
        // impossible to copy or move.
        picker->setOnSelectionWritten([this](const std::string& value) { writes.push_back(value); });
        window.resize(520, 160);
        window.move(position);
        window.show();
        // Being visible is Qt's own state right after show(); being exposed means that the window
        // system has put the window on screen, which clicks and grabs need. EXPECT is used because
        // ASSERT cannot return from a constructor.
        EXPECT_TRUE(waitUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
        popoverSettle(200);
    }

    QPoint triggerCentre() const { return picker->mapToGlobal(picker->rect().center()); }

    // Opens the popover with a click and waits until its search field has the keys.
    void open()
    {
        popoverClickAt(triggerCentre());
        // The order of the terms matters: the window handle is tested for null before it is asked
        // whether it is exposed. Focus is compared last, since a popover on screen may not have
        // its search field focused yet.
        ASSERT_TRUE(waitUntil([&] {
            return picker->isPresented() && picker->popover()->isVisible() && picker->popover()->windowHandle()
                   && picker->popover()->windowHandle()->isExposed()
                   && QApplication::focusWidget() == picker->popover()->searchField();
        })) << "the popover did not open with the search field focused";
        popoverSettle(150);
    }

    bool closed() const { return !picker->isPresented(); }
};

} // namespace

// Follows one choice made from the keyboard, from the popover's place under the trigger to a
// single written value and no pop-up left behind.
TEST(SelectionPopoverIntegration, TypingArrowAndReturnChooseAndClose)
{
    PickerWindow shown;
    shown.open();
    const QRect popover = shown.picker->popover()->frameGeometry();
    const QRect trigger(shown.picker->mapToGlobal(QPoint(0, 0)), shown.picker->size());
    // QRect's bottom is the last row inside it: a trigger 24 high at y 100 has bottom 123, so the
    // popover must start at 124 or lower. The 2 pixels allowed below absorb rounding of the two
    // centres.
    EXPECT_GT(popover.top(), trigger.bottom());
    EXPECT_NEAR(popover.center().x(), trigger.center().x(), 2);
    popoverSaveScreen("selection-popover-results");

    xdotool({"type", "--delay", "40", "gem"});
    // Down and Return must act on the filtered list, so the whole text has to arrive before they
    // are sent.
    ASSERT_TRUE(waitUntil([&] { return shown.picker->popover()->searchField()->text() == "gem"; }));
    // The first match, Gemini 2.5 Pro, is the starting point; one step down reaches Gemini 2.5
    // Flash, which Return chooses.
    xdotool({"key", "Down"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return shown.closed(); }));
    EXPECT_EQ(shown.writes, std::vector<std::string>{"google/gemini-2.5-flash"});
    EXPECT_EQ(shown.picker->selection(), "google/gemini-2.5-flash");
    popoverSettle(200);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(top->isVisible() && top->windowType() == Qt::Popup) << "a pop-up is still shown";
    }
}

// The cases share one window, so writes and the selection are checked against everything done so
// far: a value written by an earlier case would fail the later ones too.
TEST(SelectionPopoverIntegration, EscapeAClickElsewhereOrTheTriggerCloseWithoutAChoice)
{
    PickerWindow shown;
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    // Escape is pressed with text in the field to show that one press closes the popover instead
    // of just clearing the search. The click elsewhere lands at (30, 140) in a window 160 high, at
    // the lower left, away from the picker at the upper right.
    const Case cases[] = {
        {"Escape with text typed",
         [&] {
             xdotool({"type", "--delay", "40", "cl"});
             waitUntil([&] { return shown.picker->popover()->searchField()->text() == "cl"; });
             xdotool({"key", "Escape"});
         }},
        {"a click elsewhere in the window",
         [&] { popoverClickAt(shown.window.mapToGlobal(QPoint(30, shown.window.height() - 20))); }},
        {"a click on the trigger", [&] { popoverClickAt(shown.triggerCentre()); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        shown.open();
        testCase.close();
        EXPECT_TRUE(waitUntil([&] { return shown.closed(); }));
        // A click on the trigger could dismiss the popover and then count as a new request to open
        // it, so the closed state is checked again after a pause.
        popoverSettle(300); // nothing opens it again
        EXPECT_TRUE(shown.closed());
        EXPECT_TRUE(shown.writes.empty());
        EXPECT_EQ(shown.picker->selection(), "openai/gpt-4o");
    }
}

TEST(SelectionPopoverIntegration, NoResultsScrollingAndOpeningAbove)
{
    PickerWindow shown;
    shown.open();
    xdotool({"type", "--delay", "40", "zzz"});
    ASSERT_TRUE(waitUntil([&] { return shown.picker->popover()->showsNoResults(); }));
    popoverSettle(150);
    popoverSaveScreen("selection-popover-none");
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return shown.closed(); }));

    shown.open();
    auto* scrollBar = shown.picker->popover()->list()->verticalScrollBar();
    // The selected model is the seventh row, so a list that scrolled to it on opening could show a
    // value above 0 here.
    EXPECT_EQ(scrollBar->value(), 0) << "opening does not scroll to the selection";
    for (int step = 0; step < 3; ++step) {
        xdotool({"key", "Down"});
    }
    ASSERT_TRUE(waitUntil([&] { return scrollBar->value() > 0; }));
    popoverSettle(150);
    popoverSaveScreen("selection-popover-scrolled");
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return shown.closed(); }));

    // Near the bottom of the screen the popover opens above the trigger.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On a screen area 1080 high from y 0, bottom() is 1079 and the window starts at 879. The
    // trigger sits near the window's top, which leaves less than 200 pixels under it for the
    // popover.
    PickerWindow low(QPoint(80, screen.bottom() - 200));
    low.open();
    const QRect trigger(low.picker->mapToGlobal(QPoint(0, 0)), low.picker->size());
    EXPECT_LT(low.picker->popover()->frameGeometry().bottom(), trigger.top());
    popoverSaveScreen("selection-popover-above");
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return low.closed(); }));
}

// Keyboard focus that opened the pop-up is keyboard focus again when Escape closes it: the
// chevron's ring is drawn as it was before the pop-up opened.
TEST(SelectionPopoverIntegration, EscapeGivesKeyboardFocusBackWithItsRing)
{
    // The pointer is parked in the corner so that no hover effect on the picker can change the
    // images compared below.
    movePointerTo(QPoint(0, 0));
    PickerWindow shown;
    // Gives focus a place to start, one Tab before the picker. It is added after the window was
    // shown and outside the layout, so it needs its own geometry and its own show().
    auto* before = new QLineEdit(&shown.window);
    before->setGeometry(20, 20, 120, 24);
    before->show();
    QWidget::setTabOrder(before, shown.picker);
    before->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return shown.window.isActiveWindow() && before->hasFocus(); }));
    const auto pickerImage = [&] {
        popoverSettle(200);
        const QRect trigger(shown.picker->mapToGlobal(QPoint(0, 0)), shown.picker->size());
        // Cropping the screen grab compares what is really drawn. The crop takes global
        // coordinates as image pixels, which fits a primary screen at the origin with a scale
        // factor of one.
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(trigger);
    };
    const QImage resting = pickerImage();

    xdotool({"key", "Tab"});
    ASSERT_TRUE(waitUntil([&] { return shown.picker->hasKeyboardFocus(); }));
    const QImage ringed = pickerImage();
    EXPECT_NE(ringed, resting) << "Tab rings the chevron";
    popoverSaveScreen("selection-picker-keyboard-focus");

    // Opened with the space key and not with open(), whose click would bring the pointer into play
    // and put the keyboard focus under test in doubt.
    xdotool({"key", "space"});
    ASSERT_TRUE(waitUntil([&] {
        return shown.picker->isPresented() && QApplication::focusWidget() == shown.picker->popover()->searchField();
    }));
    popoverSettle(150);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return shown.closed() && shown.picker->hasFocus(); }));
    // Plain focus was awaited above; this asks for more, that the focus still counts as coming
    // from the keyboard. The image comparison then shows that the ring is drawn as well.
    EXPECT_TRUE(shown.picker->hasKeyboardFocus());
    EXPECT_EQ(pickerImage(), ringed) << "the ring is back";
    popoverSaveScreen("selection-picker-keyboard-focus-after-escape");
}
