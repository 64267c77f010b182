/*
 * Drives a live button through Qt's own events and checks what it reports back: its hover, press
 * and focus amounts, its outline pixels, its click count and what a screen reader hears. Fixture
 * builds an active window in which the focus can move between the button and a neighbour, and its
 * helpers send events or move the focus. The interaction table runs without timings, so amounts
 * are exactly 0 or 1, while the easing tests attach a frame clock and advance a manual clock by
 * hand. The accessibility tests query Qt's accessible interface and expect it to follow later
 * changes to the button.
 */
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "TarrowKit/App/Views/Shared/TarrowKeyboardFocus.h"

#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/TarrowPainting.h"
#include "fake/ManualClock.h"
#include "ManualTime.h"
#include "ReducedMotion.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QTextDocument>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A control that paints only its focus outline, as every control of the kit does.
class OutlinedButton final : public TarrowEnvironmentButton {
public:
    using TarrowEnvironmentButton::TarrowEnvironmentButton;

protected:
    // Draws no background or label, so a visible pixel in a grab of this button can come only from
    // the focus outline. Fixture::outlineShows() relies on that.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QPainterPath shape;
        // Inset by 1 on each side: a 40 × 20 button gives a shape from (1, 1) to (39, 19), which
        // puts the left edge at x = 1, where outlineShows() samples.
        shape.addRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        paintFocusOutline(painter, shape);
    }
};

// One choice of a set, with a value it shows beside its name.
class ChoiceButton final : public TarrowEnvironmentButton {
public:
    using TarrowEnvironmentButton::TarrowEnvironmentButton;
    void choose(bool chosen) { setAccessibleSelected(chosen); }
    void speakAsChoice() { speakSelectionAsChoice(); }
    // Returns the field as it stands at the time of the call, so a test changes the value by
    // assigning `value`, with no setter or notification involved.
    QString accessibleValue() const override { return value; }

    // Empty until a test assigns it, and an empty value is expected to offer no text interface.
    QString value;

protected:
    // Left empty because the tests of this button read its accessible interface and not its
    // pixels.
    void paintEvent(QPaintEvent*) override {}
};

// A 40 × 20 button, away from the pointer, beside a focusable view in an active window, clicks counted.
struct Fixture {
    // The window must be shown and active before a test acts: Qt delivers focus events only within
    // the active window, so a setFocus() on an inactive one would leave the focus amount
    // unchanged.
    Fixture()
    {
        neighbour->setFocusPolicy(Qt::StrongFocus);
        window.resize(200, 40);
        button->setGeometry(60, 10, 40, 20); // clear of the pointer at the origin
        // The ampersand marks a mnemonic. The accessible name is expected to drop it and read
        // "Send".
        button->setText(QStringLiteral("&Send"));
        neighbour->setGeometry(120, 10, 40, 20);
        // Clicks are counted through the button's action, so a case that ends with `clicks` at 1
        // has run the whole way from event to action exactly once.
        button->setAction([this] { ++clicks; });
        window.show();
        runPendingEvents();
        QApplication::setActiveWindow(&window);
        runPendingEvents();
    }

    // Sends the event straight to the button, past Qt's hit testing, so the real pointer has no
    // part in it. Enter and Leave have event classes of their own, and `changed` matters only to
    // the mouse button events after them.
    void send(QEvent::Type type, Qt::MouseButton changed = Qt::LeftButton)
    {
        // Inside the 40 × 20 button, so a release here counts as a release over it.
        const QPointF at(10, 10);
        if (type == QEvent::Enter) {
            QEnterEvent enter(at, at, button->mapToGlobal(at));
            QCoreApplication::sendEvent(button, &enter);
            return;
        }
        if (type == QEvent::Leave) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
            return;
        }
        // Qt reports the buttons held after the event: a left press carries LeftButton as both
        // changed and held, while its release carries LeftButton as changed and nothing as held.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(changed) : Qt::NoButton;
        QMouseEvent event(type, at, button->mapToGlobal(at), changed, held, {});
        QCoreApplication::sendEvent(button, &event);
    }

    // Sends both halves of the keystroke because a Qt button answers Space on the release. The
    // events go to the button whether or not it has the focus, which lets the disabled case try
    // keys too.
    void key(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &release);
    }

    // Gives the focus with the reason a click carries but sends no mouse event, so `clicks` and
    // the press amount stay at 0.
    void mouseFocus()
    {
        button->setFocusPolicy(Qt::StrongFocus);
        button->setFocus(Qt::MouseFocusReason);
    }

    // A pop-up list opens with the focus and closes again: the focus comes back to the button
    // as Qt gives it back.
    void openAndClosePopup()
    {
        // Has the window as parent but lives on the stack: it is destroyed on return and takes
        // itself out of the window's children, so the window does not delete it again.
        QWidget popup(&window, Qt::Popup);
        popup.setFocusPolicy(Qt::StrongFocus);
        popup.resize(40, 40);
        popup.show();
        popup.setFocus(Qt::PopupFocusReason);
        runPendingEvents();
        popup.close();
        runPendingEvents();
    }

    // Another window (a dialog, or one the person switches to) takes the activation, then gives
    // it back; `meanwhile` runs while the other window is active.
    void activateAnotherWindowAndBack(const std::function<void()>& meanwhile = {})
    {
        // Without a parent it is a window of its own and can take the activation. It lives until
        // the end of the function, after the fixture's window has been activated again.
        QWidget other;
        other.resize(40, 40);
        other.show();
        QApplication::setActiveWindow(&other);
        runPendingEvents();
        // Calling an empty std::function throws, and the default argument is empty.
        if (meanwhile) {
            meanwhile();
        }
        QApplication::setActiveWindow(&window);
        runPendingEvents();
    }

    // Whether the accent outline shows on the button's left edge.
    bool outlineShows() const
    {
        // Renders the button off screen, and what it does not paint stays transparent. The pixel
        // at (1, 10) lies halfway down the left edge of the 20-high outline.
        const QImage image = button->grab().toImage();
        return image.pixelColor(1, 10).alpha() > 0;
    }

    // Owns the two widgets below as their parent, so they are deleted with it and need no delete
    // of their own. It has to be declared before them, because their initializers take its
    // address.
    QWidget window;
    // First in the focus chain: it takes the focus the window gets when it is shown.
    QWidget* neighbour = new QWidget(&window);
    OutlinedButton* button = new OutlinedButton(&window);
    int clicks = 0;
};

// A row of the interaction table: what to do to a fresh fixture, then the amounts and the click
// count expected afterwards. Amounts are 0 or 1 here, since no timing is set.
struct InteractionCase {
    std::string name;
    std::function<void(Fixture&)> act;
    double hover = 0;
    double press = 0;
    double focus = 0;
    int clicks = 0;
};

// Each row reads name, action, hover, press, focus, clicks. The rows describe the state at the end
// of the action, so "pressed and released" expects hover 1, press 0 and one click.
TEST(TarrowEnvironmentButtonTests, HoverPressFocusAndActivationFollowThePointerAndTheKeyboard)
{
    const std::vector<InteractionCase> cases = {
        {"pointer enters", [](Fixture& f) { f.send(QEvent::Enter); }, 1, 0, 0, 0},
        {"pointer enters and leaves",
         [](Fixture& f) {
             f.send(QEvent::Enter);
             f.send(QEvent::Leave);
         },
         0, 0, 0, 0},
        {"hidden under the pointer",
         [](Fixture& f) {
             f.send(QEvent::Enter);
             // The test sends no Leave here, so the hover has to end with the hiding itself.
             f.button->hide();
         },
         0, 0, 0, 0},
        {"pressed",
         [](Fixture& f) {
             f.send(QEvent::Enter);
             f.send(QEvent::MouseButtonPress);
         },
         1, 1, 0, 0},
        {"pressed and released: a click",
         [](Fixture& f) {
             f.send(QEvent::Enter);
             f.send(QEvent::MouseButtonPress);
             f.send(QEvent::MouseButtonRelease);
         },
         1, 0, 0, 1},
        {"right button does nothing",
         [](Fixture& f) {
             // No Enter comes first, so hover stays at 0 as well, and the row shows that a right
             // press moves nothing at all.
             f.send(QEvent::MouseButtonPress, Qt::RightButton);
             f.send(QEvent::MouseButtonRelease, Qt::RightButton);
         },
         0, 0, 0, 0},
        {"Tab focus", [](Fixture& f) { f.button->setFocus(Qt::TabFocusReason); }, 0, 0, 1, 0},
        {"Shift+Tab focus", [](Fixture& f) { f.button->setFocus(Qt::BacktabFocusReason); }, 0, 0, 1, 0},
        {"mouse focus shows no outline", [](Fixture& f) { f.mouseFocus(); }, 0, 0, 0, 0},
        {"focus moves on",
         [](Fixture& f) {
             f.button->setFocus(Qt::TabFocusReason);
             f.neighbour->setFocus(Qt::TabFocusReason);
         },
         0, 0, 0, 0},
        {"keyboard focus back from a popup",
         [](Fixture& f) {
             f.button->setFocus(Qt::TabFocusReason);
             // The focus comes back with a reason that does not name the keyboard, so the outline
             // depends on how the button got the focus before it left.
             f.openAndClosePopup();
         },
         0, 0, 1, 0},
        {"keyboard focus back with the window",
         [](Fixture& f) {
             f.button->setFocus(Qt::TabFocusReason);
             f.activateAnotherWindowAndBack();
         },
         0, 0, 1, 0},
        {"a click's focus back from a popup shows no outline",
         [](Fixture& f) {
             f.mouseFocus();
             f.openAndClosePopup();
         },
         0, 0, 0, 0},
        {"a click's focus back with the window shows no outline",
         [](Fixture& f) {
             f.mouseFocus();
             f.activateAnotherWindowAndBack();
         },
         0, 0, 0, 0},
        {"keyboard focus that moved on while away does not come back",
         [](Fixture& f) {
             // The focus goes by Tab to the button, through a popup and back, by mouse to the
             // neighbour, through another window, and at last by program to the button. Moving to
             // the neighbour has to end the keyboard's claim, or the last step would bring the
             // outline back.
             f.button->setFocus(Qt::TabFocusReason);
             f.openAndClosePopup();
             f.neighbour->setFocus(Qt::MouseFocusReason);
             f.activateAnotherWindowAndBack();
             f.button->setFocus(Qt::OtherFocusReason);
         },
         0, 0, 0, 0},
        {"keyboard focus given while the window is inactive shows as the window activates",
         [](Fixture& f) { f.activateAnotherWindowAndBack([&f] { TarrowKeyboardFocus::give(*f.button); }); }, 0, 0, 1,
         0},
        {"the program's focus while the window is inactive shows no outline as it activates",
         [](Fixture& f) { f.activateAnotherWindowAndBack([&f] { f.button->setFocus(Qt::OtherFocusReason); }); }, 0, 0,
         0, 0},
        {"keyboard focus given to an active window's control", [](Fixture& f) { TarrowKeyboardFocus::give(*f.button); },
         0, 0, 1, 0},
        {"Space",
         [](Fixture& f) {
             f.button->setFocus(Qt::TabFocusReason);
             f.key(Qt::Key_Space);
         },
         0, 0, 1, 1},
        {"Return",
         [](Fixture& f) {
             f.button->setFocus(Qt::TabFocusReason);
             f.key(Qt::Key_Return);
         },
         0, 0, 1, 1},
        {"Enter",
         [](Fixture& f) {
             f.button->setFocus(Qt::TabFocusReason);
             f.key(Qt::Key_Enter);
         },
         0, 0, 1, 1},
        {"disabled ignores pointer and keys",
         [](Fixture& f) {
             // Focused by keyboard first, so the expected focus of 0 shows that disabling also
             // takes the outline away.
             f.button->setFocus(Qt::TabFocusReason);
             f.button->setEnabled(false);
             f.send(QEvent::Enter);
             f.send(QEvent::MouseButtonPress);
             f.send(QEvent::MouseButtonRelease);
             f.key(Qt::Key_Space);
             f.key(Qt::Key_Return);
         },
         0, 0, 0, 0},
        {"disabled under the pointer loses its hover",
         [](Fixture& f) {
             f.send(QEvent::Enter);
             f.button->setEnabled(false);
         },
         0, 0, 0, 0},
    };
    for (const InteractionCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A new fixture for each row, so that clicks and focus history do not leak from one case
        // into the next.
        Fixture fixture;
        test.act(fixture);
        EXPECT_EQ(fixture.button->hoverAmount(), test.hover);
        // The yes-or-no answers follow from the expected amounts: a row with hover 1 and focus 0
        // must report hovering, no keyboard focus and no outline pixel.
        EXPECT_EQ(fixture.button->isHovering(), test.hover == 1);
        EXPECT_EQ(fixture.button->pressAmount(), test.press);
        EXPECT_EQ(fixture.button->focusAmount(), test.focus);
        EXPECT_EQ(fixture.button->hasKeyboardFocus(), test.focus == 1);
        EXPECT_EQ(fixture.outlineShows(), test.focus == 1);
        EXPECT_EQ(fixture.clicks, test.clicks);
    }
}

// Runs the same steps with and without reduced motion. Passing one curve to easeInteraction()
// applies it to hover, press and focus alike.
TEST(TarrowEnvironmentButtonTests, EasedAmountsMoveOverTheControlsTimingAndJumpWithReducedMotion)
{
    const auto ease = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::linear, 0.1);
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        const ReducedMotion motion(reduce);
        ManualClock clock;
        // The clock, the frame clock and the fixture are declared in this order so that they are
        // destroyed in reverse: the button goes before the frame clock it eases on, and that
        // before its time source.
        TarrowFrameClock frameClock(clock);
        Fixture fixture;
        fixture.button->easeInteraction(frameClock, ease);

        fixture.send(QEvent::Enter);
        fixture.send(QEvent::MouseButtonPress);
        fixture.button->setFocus(Qt::TabFocusReason);
        // Half of the 0.1 s curve, so a linear ease stands near 0.5. The bounds of 0.2 and 0.8
        // leave room for the frame steps, while reduced motion must already be at 1.
        advanceInSteps(clock, 0.05);
        for (const double amount :
             {fixture.button->hoverAmount(), fixture.button->pressAmount(), fixture.button->focusAmount()}) {
            if (reduce) {
                EXPECT_EQ(amount, 1);
            } else {
                EXPECT_GT(amount, 0.2);
                EXPECT_LT(amount, 0.8);
            }
        }
        // 0.15 s in total, past the end of the curve, so both modes must rest at exactly 1 and the
        // frame clock must have stopped.
        advanceInSteps(clock, 0.1);
        EXPECT_EQ(fixture.button->hoverAmount(), 1);
        EXPECT_EQ(fixture.button->pressAmount(), 1);
        EXPECT_EQ(fixture.button->focusAmount(), 1);
        EXPECT_FALSE(frameClock.isTicking());
    }
}

TEST(TarrowEnvironmentButtonTests, HoverPressAndFocusEachMoveOverTheirOwnTiming)
{
    const auto linear = [](double seconds) {
        return TarrowAnimation::curve(TarrowAnimation::Curve::Easing::linear, seconds);
    };
    const ReducedMotion motion(false);
    ManualClock clock;
    // The frame clock's last wait ends on the event loop, while the clock still exists.
    const auto runOut = qScopeGuard([] { runPendingEvents(); });
    // Declared after `runOut`, so it is destroyed first and the guard's event run can finish the
    // wait it leaves behind.
    TarrowFrameClock frameClock(clock);
    Fixture fixture;
    // Focus is left out of the timings on purpose, and the test expects it to switch at once.
    fixture.button->easeInteraction(frameClock, {.hover = linear(0.1), .press = linear(0.2)});

    fixture.send(QEvent::Enter);
    fixture.send(QEvent::MouseButtonPress);
    fixture.button->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(fixture.button->focusAmount(), 1) << "focus without a timing switches at once";
    // At 0.05 s hover is at 0.05 / 0.1 = 0.5 and press at 0.05 / 0.2 = 0.25.
    advanceInSteps(clock, 0.05);
    EXPECT_NEAR(fixture.button->hoverAmount(), 0.5, 0.1);
    EXPECT_NEAR(fixture.button->pressAmount(), 0.25, 0.1);
    // At 0.15 s hover is past its 0.1 s and rests at 1, while press is at 0.15 / 0.2 = 0.75. A
    // shared timing would fail one of the two.
    advanceInSteps(clock, 0.1);
    EXPECT_EQ(fixture.button->hoverAmount(), 1);
    EXPECT_NEAR(fixture.button->pressAmount(), 0.75, 0.1);
    // At 0.25 s the longer press timing is over too, and with nothing left to move the clock must
    // stop ticking.
    advanceInSteps(clock, 0.1);
    EXPECT_EQ(fixture.button->pressAmount(), 1);
    EXPECT_FALSE(frameClock.isTicking());
}

TEST(TarrowEnvironmentButtonTests, ScreenReadersHearAButtonByItsLabelWithItsCheckedState)
{
    // The role follows from two Qt properties: not checkable is a push button, checkable a check
    // box, and checkable with auto-exclusive a radio button.
    struct RoleCase {
        std::string name;
        bool checkable;
        bool exclusive;
        QAccessible::Role role;
    };
    const std::vector<RoleCase> cases = {
        {"push button", false, false, QAccessible::Button},
        {"check box", true, false, QAccessible::CheckBox},
        {"radio button", true, true, QAccessible::RadioButton},
    };
    for (const RoleCase& test : cases) {
        SCOPED_TRACE(test.name);
        Fixture fixture;
        fixture.button->setCheckable(test.checkable);
        fixture.button->setAutoExclusive(test.exclusive);
        // Qt caches and owns the interface, so the test does not delete it. It is queried once and
        // must reflect the changes made further down.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(fixture.button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), test.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Send"));
        EXPECT_EQ(accessible->state().checkable, test.checkable);
        EXPECT_FALSE(accessible->state().checked);

        // Acts as a screen reader would, through the accessible action and not a mouse event.
        // Toggle and press must both reach the button's action, hence one click in every case.
        accessible->actionInterface()->doAction(test.checkable ? QAccessibleActionInterface::toggleAction()
                                                               : QAccessibleActionInterface::pressAction());
        EXPECT_EQ(fixture.clicks, 1);
        // The action checks the two checkable kinds and leaves the push button unchecked, so the
        // expected state equals `checkable`.
        EXPECT_EQ(accessible->state().checked, test.checkable);

        fixture.button->setAccessibleName(QStringLiteral("Send the note"));
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Send the note"));
    }
}

// Keeps one interface throughout and changes the button under it, so role, selection, text and
// description must be worked out when asked and not when the interface is made.
TEST(TarrowEnvironmentButtonTests, AChoiceIsAButtonHeardSelectedWithItsValueAsTextAndAPlainDescription)
{
    ChoiceButton button;
    button.setText(QStringLiteral("Amber"));
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->role(), QAccessible::Button);
    EXPECT_FALSE(heard->state().selected);
    EXPECT_EQ(heard->textInterface(), nullptr) << "without a value, no text";
    button.choose(true);
    EXPECT_TRUE(heard->state().selected);
    EXPECT_FALSE(heard->state().checkable) << "a choice, not a check box";
    EXPECT_FALSE(heard->state().checked);
    button.choose(false);
    EXPECT_FALSE(heard->state().selected);

    button.value = QStringLiteral("Ctrl+Alt+Space");
    ASSERT_NE(heard->textInterface(), nullptr) << "the value reaches the desktop's bus as text";
    // The end offset comes from the interface itself: "Ctrl+Alt+Space" has 14 characters, so this
    // asks for the range 0 to 14.
    EXPECT_EQ(heard->textInterface()->text(0, heard->textInterface()->characterCount()), "Ctrl+Alt+Space");

    // convertFromPlainText() wraps the word in markup, which would be read aloud if the tooltip
    // were passed on as it is.
    button.setToolTip(Qt::convertFromPlainText(QStringLiteral("History")));
    EXPECT_EQ(heard->text(QAccessible::Description), "History") << "a rich-text tooltip is read as plain words";
    // The tooltip is still set, so this also shows that an explicit description goes before it.
    button.setAccessibleDescription(QStringLiteral("Opens the list"));
    EXPECT_EQ(heard->text(QAccessible::Description), "Opens the list");
}

// The states Orca speaks: a radio button's checked state ("selected"), a check box's ("checked").
// The button itself stays uncheckable, so a click changes only what its owner decides.
TEST(TarrowEnvironmentButtonTests, AChoiceSpokenAsChoiceIsACheckedRadioButtonAndAToggleACheckBox)
{
    ChoiceButton choice;
    choice.speakAsChoice();
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&choice);
    EXPECT_EQ(heard->role(), QAccessible::RadioButton);
    EXPECT_TRUE(heard->state().checkable);
    EXPECT_FALSE(heard->state().checked);
    choice.choose(true);
    EXPECT_TRUE(heard->state().checked);
    EXPECT_FALSE(heard->state().selected) << "told once, as checked";
    // The checked state heard above comes from choose(). Qt's own checked flag must stay false
    // even after a click.
    choice.click();
    EXPECT_FALSE(choice.isChecked());

    ChoiceButton toggle;
    heard = QAccessible::queryAccessibleInterface(&toggle);
    EXPECT_EQ(heard->role(), QAccessible::Button);
    // Starts with false to show that a toggle which is off is already heard as a check box, then
    // goes on and off again to show that the state follows both ways.
    for (const bool on : {false, true, false}) {
        toggle.setAccessibleToggle(on);
        EXPECT_EQ(heard->role(), QAccessible::CheckBox);
        EXPECT_TRUE(heard->state().checkable);
        EXPECT_EQ(heard->state().checked, on);
    }
}

} // namespace
