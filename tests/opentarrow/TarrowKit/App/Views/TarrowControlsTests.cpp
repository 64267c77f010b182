/*
 * Checks the shared controls (switch, combo box, accent swatch and link row) by what they paint
 * and by what they tell a screen reader. A Page puts one control in a window with the palette of a
 * light or dark Scheme. The test brings the control into a state, grabs it, and compares single
 * pixels with the scheme's colours through pixel() and distance(). Thresholds stand in for exact
 * colours nearly everywhere, so a shade may change as long as the contrast between states remains.
 * Mouse focus and Tab focus are given in turn, since the outline belongs to the keyboard.
 */
#include "TarrowKit/App/Views/Controls/SettingsAccentSwatch.h"
#include "TarrowKit/App/Views/Controls/SettingsLinkRow.h"
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"
#include "TarrowKit/App/Views/Controls/TarrowComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

// The controls every window shares, drawn on a light and on a dark page: what a person sees of
// each state, read from a grab, and what a screen reader hears.
namespace {

// Holds the palette colours the tests compare pixels with. The name goes into failure messages,
// because the same checks run for both schemes.
struct Scheme {
    const char* name;
    QColor window, text, button, base, highlight;
};

const Scheme light{"light",
                   QColor(0xec, 0xec, 0xec),
                   QColor(0x1d, 0x1d, 0x1f),
                   QColor(0xf6, 0xf6, 0xf6),
                   QColor(0xff, 0xff, 0xff),
                   QColor(0x3d, 0x7a, 0xed)};
const Scheme dark{"dark",
                  QColor(0x2b, 0x2b, 0x2d),
                  QColor(0xe8, 0xe8, 0xea),
                  QColor(0x3a, 0x3a, 0x3c),
                  QColor(0x1e, 0x1e, 0x20),
                  QColor(0x2f, 0x6f, 0xd8)};

QPalette paletteOf(const Scheme& scheme)
{
    // The constructor derives the roles that are not named here, such as the shades for edges,
    // from the button and window colours. The named roles are set afterwards so that they hold
    // exactly the scheme's values.
    QPalette palette(scheme.button, scheme.window);
    palette.setColor(QPalette::Window, scheme.window);
    palette.setColor(QPalette::WindowText, scheme.text);
    palette.setColor(QPalette::Button, scheme.button);
    palette.setColor(QPalette::ButtonText, scheme.text);
    palette.setColor(QPalette::Base, scheme.base);
    palette.setColor(QPalette::Text, scheme.text);
    // Setting a role without a colour group sets it for the disabled group too. A disabled control
    // therefore finds the same highlight as an enabled one, and any dimming the tests see comes
    // from the control itself.
    palette.setColor(QPalette::Highlight, scheme.highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// How far apart two colours look: the largest difference of a channel.
int distance(const QColor& a, const QColor& b)
{
    // Alpha is not compared. As an example of the scale, the light scheme's window against its
    // base gives 255 - 236 = 19, as all three channels differ by the same amount.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// A window of one scheme holding one control.
struct Page {
    QWidget window;

    explicit Page(const Scheme& scheme, QWidget* control)
    {
        // The control inherits this palette once it is placed in the window, and the filled
        // background gives the grabs a known colour behind anything the control leaves unpainted.
        window.setPalette(paletteOf(scheme));
        window.setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(10, 10, 10, 10);
        // The window becomes the control's parent and deletes it, which is why the tests create
        // controls with a plain new.
        layout->addWidget(control);
        // Done after the control is in the layout, since the window's ideal size comes from it.
        window.resize(window.sizeHint());
        window.show();
        // Qt gives keyboard focus to a widget in the active window, so without this the focus
        // tests would depend on the desktop.
        QApplication::setActiveWindow(&window);
    }

    // What shows of `control` over the page (the controls paint on a see-through background).
    QImage grab(QWidget* control) { return window.grab(control->geometry()).toImage(); }
};

QColor pixel(const QImage& image, QPointF at)
{
    // Rounding down turns a point into the pixel that contains it: 0.5 from an edge lies in the
    // first row. Points are in the control's own coordinates, because a grab starts at the
    // control's corner.
    return image.pixelColor(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
}

TEST(TarrowControlsTest, TheSwitchStandsOutFromThePageInEveryStateAndDimsWhenDisabled)
{
    struct Case {
        bool on, enabled;
    };
    for (const Scheme* scheme : {&light, &dark}) {
        for (const Case state : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
            bool value = state.on;
            // The switch keeps its value outside itself, reading it through the first closure and
            // writing it through the second. The variable is declared before the page and so
            // outlives the control.
            auto* control = new SettingsSwitch([&] { return value; }, [&](bool on) { value = on; });
            Page page(*scheme, control);
            control->setEnabled(state.enabled);
            const QImage image = page.grab(control);
            const QRectF track = control->trackRect();
            // The track away from the knob, and its edge.
            const QPointF inside(state.on ? track.left() + 5 : track.right() - 5, track.center().y());
            // Half a pixel below the top lies within the track's first row, where a rim would be
            // drawn.
            const QPointF edge(track.center().x(), track.top() + 0.5);
            const int fill = distance(pixel(image, inside), scheme->window);
            const int rim = distance(pixel(image, edge), scheme->window);
            const QString what =
                QString("%1, %2, %3")
                    .arg(scheme->name, state.on ? "on" : "off", state.enabled ? "enabled" : "disabled");
            // Either the fill or the rim may carry the stronger contrast of 24, but the check
            // after it still asks the fill alone for 20, so a track drawn as a bare outline would
            // not pass.
            EXPECT_GE(std::max(fill, rim), 24) << what.toStdString() << ": the track shows against the page";
            EXPECT_GE(fill, 20) << what.toStdString();
            // The knob's centre is 9 in from whichever end it rests at.
            const QPointF knobCentre(state.on ? track.right() - 9 : track.left() + 9, track.center().y());
            if (state.enabled) {
                EXPECT_EQ(pixel(image, knobCentre), QColor(Qt::white)) << what.toStdString();
            } else {
                EXPECT_GE(distance(pixel(image, knobCentre), QColor(Qt::white)), 24)
                    << what.toStdString() << ": the knob is dimmed";
                EXPECT_GE(distance(pixel(image, knobCentre), pixel(image, inside)), 24)
                    << what.toStdString() << ": the knob still shows on its track";
            }
            if (state.on && !state.enabled) {
                // A disabled switch that is on must not be mistaken for a live one, so its track
                // has to move clearly away from the plain highlight colour.
                EXPECT_GE(distance(pixel(image, inside), scheme->highlight), 30) << what.toStdString();
            }
        }
    }
}

TEST(TarrowControlsTest, TheSwitchShowsKeyboardFocusOnlyAndIsACheckBoxToScreenReaders)
{
    bool value = false;
    auto* control = new SettingsSwitch([&] { return value; }, [&](bool on) { value = on; });
    control->setAccessibleName("Launch at login");
    Page page(dark, control);
    // The point lies 1.5 outside the track on its left, at mid height, where the page shows
    // through unless a focus outline is drawn.
    const QPointF outline(control->trackRect().left() - 1.5, control->trackRect().center().y());
    control->setFocus(Qt::MouseFocusReason);
    EXPECT_LT(distance(pixel(page.grab(control), outline), dark.window), 12) << "no outline for a click's focus";
    // The focus has to be given up first: Qt ignores setFocus() on a widget that already has it,
    // so the new reason would not reach the control.
    control->clearFocus();
    control->setFocus(Qt::TabFocusReason);
    EXPECT_GE(distance(pixel(page.grab(control), outline), dark.window), 40) << "an outline for Tab's focus";

    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(control);
    EXPECT_EQ(spoken->role(), QAccessible::CheckBox);
    EXPECT_EQ(spoken->text(QAccessible::Name), "Launch at login");
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(control, &space);
    // Qt's buttons act when Space is let go, so the press by itself would not be enough to switch.
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(control, &spaceUp);
    EXPECT_TRUE(value);
    // The interface was fetched while the switch was off, so this also shows that it reads the
    // state anew.
    EXPECT_TRUE(spoken->state().checked);
}

TEST(TarrowControlsTest, TheComboBoxDrawsItsArrowInsideItsBorderAndItsListInItsPalette)
{
    for (const Scheme* scheme : {&light, &dark}) {
        auto* combo = new TarrowComboBox;
        combo->addItems({"Short", "Long"});
        combo->setAccessibleName("Summary length");
        Page page(*scheme, combo);
        const QImage image = page.grab(combo);
        const QRectF field = combo->fieldRect();
        const QRectF arrow = combo->arrowRect();
        const std::string name = scheme->name;
        // The arrow must keep clear of the border by 2 at the top, right and bottom, and by the
        // whole corner radius on the left.
        EXPECT_TRUE(field.adjusted(TarrowComboBox::cornerRadius, 2, -2, -2).contains(arrow)) << name;
        // Around the arrow only the field's fill: no square of another colour over the border.
        const QColor fill = pixel(image, {field.left() + 4, field.center().y()});
        EXPECT_LT(distance(fill, scheme->button), 8) << name;
        // The points lie just outside three of the arrow's corners, further to its right, and in
        // the field's upper right corner. A style that paints a panel behind its arrow would show
        // up at one of them.
        for (const QPointF around :
             {arrow.topLeft() + QPointF(-3, -3), arrow.topRight() + QPointF(3, -3), arrow.bottomRight() + QPointF(3, 3),
              QPointF(arrow.right() + 5, arrow.center().y()), QPointF(field.right() - 3, field.top() + 4)}) {
            EXPECT_LT(distance(pixel(image, around), fill), 8) << name << " at " << around.x() << "," << around.y();
        }
        EXPECT_GE(distance(pixel(image, {arrow.center().x(), arrow.bottom() - 1}), fill), 40)
            << name << ": the arrow shows";
        EXPECT_GE(distance(pixel(image, {field.right() - 0.5, field.center().y()}), scheme->window), 16)
            << name << ": the border shows";

        // The list has its own top-level window, so it has to be opened and grabbed apart from the
        // page.
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible()) << name;
        // The list as it shows, in its window (the entries paint over the window's panel).
        QWidget* popup = list->window();
        // The rectangles of the entries are in the viewport's coordinates and the picture covers
        // the whole popup, so each point is moved from one to the other before it is read.
        const auto at = [&](const QImage& image, QPoint point) {
            return image.pixelColor(list->viewport()->mapTo(popup, point));
        };
        const QRect current = list->visualRect(list->model()->index(0, 0));
        const QRect other = list->visualRect(list->model()->index(1, 0));
        const QImage entries = popup->grab().toImage();
        // Sampled close to the right end of the entry, away from the short text at its start.
        EXPECT_LT(distance(at(entries, {other.right() - 2, other.center().y()}), scheme->base), 8)
            << name << ": the list takes the window's scheme";
        // Moves the current entry of the list, as pointing at it would, without choosing it in the
        // combo box. The first entry, still the combo box's value, must then fall back to the base
        // colour so that one entry alone looks selected.
        list->setCurrentIndex(list->model()->index(1, 0));
        const QImage selected = popup->grab().toImage();
        EXPECT_LT(distance(at(selected, {other.right() - 8, other.center().y()}), scheme->highlight), 8)
            << name << ": the entry under the pointer in the highlight colour";
        EXPECT_LT(distance(at(selected, {current.right() - 2, current.center().y()}), scheme->base), 8) << name;
        combo->hidePopup();
    }
}

// The desktop's accessibility bus passes no value text for a combo box: screen readers read the
// current entry as its text.
TEST(TarrowControlsTest, AComboBoxIsNamedByItsLabelAndItsValueIsTheEntry)
{
    auto* combo = new TarrowComboBox;
    combo->addItems({"Short", "Long"});
    combo->setAccessibleName("Summary length");
    Page page(light, combo);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(combo);
    // Reads the whole text afresh on each call. The placeholder turns a missing text interface
    // into a readable failure instead of a null pointer being used.
    const auto readText = [spoken] {
        QAccessibleTextInterface* text = spoken->textInterface();
        return text != nullptr ? text->text(0, text->characterCount()) : QString("<no text>");
    };
    EXPECT_EQ(spoken->role(), QAccessible::ComboBox);
    EXPECT_EQ(spoken->text(QAccessible::Name), "Summary length");
    EXPECT_EQ(spoken->text(QAccessible::Value), "Short");
    EXPECT_EQ(readText().toStdString(), "Short");
    combo->setCurrentIndex(1);
    // The name has to stay the label after the entry changes; if it followed the entry, a listener
    // would no longer hear which setting this is.
    EXPECT_EQ(spoken->text(QAccessible::Name), "Summary length");
    EXPECT_EQ(spoken->text(QAccessible::Value), "Long");
    EXPECT_EQ(readText().toStdString(), "Long");
    ASSERT_EQ(spoken->childCount(), 1);
    // The list is the single child reported, so no separate edit field or arrow button turns up
    // between the combo box and its entries.
    EXPECT_EQ(spoken->child(0)->object(), combo->view());
}

TEST(TarrowControlsTest, AComboBoxShowsKeyboardFocusOnly)
{
    auto* combo = new TarrowComboBox;
    combo->addItems({"Short", "Long"});
    Page page(dark, combo);
    const QPointF border(combo->fieldRect().center().x(), combo->fieldRect().top() + 0.5);
    combo->setFocus(Qt::MouseFocusReason);
    // The border as it looks after a click serves as the resting colour. It has to be at least 60
    // from the highlight, so that the later limit of 40 cannot be met by a border that did not
    // change.
    const QColor resting = pixel(page.grab(combo), border);
    EXPECT_GE(distance(resting, dark.highlight), 60);
    combo->clearFocus();
    combo->setFocus(Qt::TabFocusReason);
    EXPECT_LT(distance(pixel(page.grab(combo), border), dark.highlight), 40);
}

// The ring of a settings-window swatch: clear at rest, faint under the pointer, the accent with
// keyboard focus, the label colour when chosen; the chrome's swatch rings only the chosen one.
TEST(TarrowControlsTest, TheAccentSwatchRingsTheChosenFocusedAndHoveredPreset)
{
    enum class State { resting, hovered, focused, selected };
    struct Case {
        SettingsAccentSwatch::Look look;
        State state;
        bool ringed;
        bool accentRing;
    };
    using Look = SettingsAccentSwatch::Look;
    // A ring and an accent ring are separate expectations: hovered and selected swatches in the
    // settings window have a ring without any claim about the accent. The chrome look has no row
    // for keyboard focus.
    const Case cases[] = {
        {Look::settingsWindow, State::resting, false, false}, {Look::settingsWindow, State::hovered, true, false},
        {Look::settingsWindow, State::focused, true, true},   {Look::settingsWindow, State::selected, true, false},
        {Look::chrome, State::resting, false, false},         {Look::chrome, State::hovered, false, false},
        {Look::chrome, State::selected, true, false},
    };
    for (const Scheme* scheme : {&light, &dark}) {
        for (const Case& test : cases) {
            auto* swatch = new SettingsAccentSwatch(TarrowAccentPreset::lime, test.look);
            Page page(*scheme, swatch);
            if (test.state == State::hovered) {
                QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                QApplication::sendEvent(swatch, &enter);
            } else if (test.state == State::focused) {
                // The swatch is alone in its window and may already hold the focus once the page
                // is active, in which case the Tab reason would not be delivered.
                swatch->clearFocus();
                swatch->setFocus(Qt::TabFocusReason);
            } else if (test.state == State::selected) {
                swatch->setSelected(true);
            }
            const QImage image = page.grab(swatch);
            // Along the middle row, across where the ring lies: the gap between the dot and the
            // frame, or the dot's rim for the chrome's swatch.
            const QColor under = test.look == Look::chrome ? swatch->fillColor() : scheme->window;
            const int from = test.look == Look::chrome ? 1 : 0;
            const int to = test.look == Look::chrome ? 2 : 3;
            // Both start at the far end of the scale, so the first pixel looked at replaces them.
            // The largest distance finds a ring in any of the columns, and a swatch without one
            // must stay near the background in all of them.
            int farthest = 0;
            int nearestAccent = 255;
            for (int x = from; x <= to; ++x) {
                const QColor seen = image.pixelColor(x, image.height() / 2);
                farthest = std::max(farthest, distance(seen, under));
                nearestAccent = std::min(nearestAccent, distance(seen, scheme->highlight));
            }
            const std::string what = std::string(scheme->name) + (test.look == Look::chrome ? " chrome " : " window ")
                                     + std::to_string(static_cast<int>(test.state));
            if (test.ringed) {
                EXPECT_GE(farthest, 24) << what;
            } else {
                EXPECT_LT(farthest, 14) << what;
            }
            if (test.accentRing) {
                // One pixel close to the highlight is enough, since a thin smoothed ring may reach
                // its full colour in a single column.
                EXPECT_LT(nearestAccent, 40) << what;
            }
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(swatch);
            EXPECT_EQ(spoken->text(QAccessible::Name), "Lime") << what;
            // The value is empty in the unselected states, so being chosen is spoken and does not
            // depend on seeing the ring.
            EXPECT_EQ(spoken->text(QAccessible::Value), test.state == State::selected ? "Selected" : "") << what;
        }
    }
}

TEST(TarrowControlsTest, ALinkRowIsOneButtonThatRunsItsActionAndShowsKeyboardFocusOnly)
{
    auto* mark = new QWidget;
    mark->setFixedSize(28, 28);
    auto* title = new QLabel("Claude");
    auto* detail = new QLabel("API key · Configured");
    auto* badge = new QLabel("In use");
    auto* row = new SettingsLinkRow(mark, title, detail, badge, {.columns = 12, .lines = 2});
    int opened = 0;
    row->setAction([&] { ++opened; });
    Page page(dark, row);
    // With this attribute Qt passes a click on a label through to the row beneath, so a click on
    // the text counts as one on the row.
    EXPECT_TRUE(detail->testAttribute(Qt::WA_TransparentForMouseEvents)) << "its parts take no clicks";
    row->click();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(row, &enter);
    // One run comes from click() and one from the Return key, for which the press alone is enough.
    EXPECT_EQ(opened, 2);

    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(spoken->role(), QAccessible::Button);
    // The title alone names the button; the detail and the badge are not run together with it.
    EXPECT_EQ(spoken->text(QAccessible::Name), "Claude");

    // The middle of the row, in the second pixel line from the top, where the focus outline
    // passes.
    const QPointF outline(row->width() / 2.0, 1.5);
    row->setFocus(Qt::MouseFocusReason);
    EXPECT_LT(distance(pixel(page.grab(row), outline), dark.window), 12);
    // As with the switch, the focus is dropped so that it can be given again with Tab as the
    // reason.
    row->clearFocus();
    row->setFocus(Qt::TabFocusReason);
    EXPECT_GE(distance(pixel(page.grab(row), outline), dark.window), 40);
}

} // namespace
