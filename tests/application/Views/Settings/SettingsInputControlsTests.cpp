/*
 * Drives the settings text area, slider row and accent picker as widgets, each bound to a local
 * variable through a getter and a setter. Input arrives as Qt edits, key presses, clicks and
 * events. The tests then compare the variable, the list of writes and what the widget shows or
 * tells a screen reader. Writes are counted as well as values, because merely showing a value must
 * store nothing. The default locale and the motion preference are global to the process, so the
 * tests that change them put them back.
 */
#include "../ViewContextFixture.h"
#include "../ViewInput.h"

#include "TarrowAnimation/TarrowMotionPreference.h"

#include "TarrowKit/App/Views/Controls/SettingsAccentPicker.h"
#include "TarrowKit/App/Views/Controls/SettingsAccentSwatch.h"
#include "TarrowKit/App/Views/Controls/SettingsSliderRow.h"
#include "Views/Settings/Components/SettingsTextArea.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAccessibleValueInterface>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSlider>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads the Value text a screen reader would get. The interface is used without a null check, so
// the widget must have one.
QString spokenValue(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Value);
}

// Appends whole byte sequences, so a multi-byte UTF-8 character is never split; zero times gives
// an empty string.
std::string repeated(const std::string& part, int times)
{
    std::string text;
    for (int index = 0; index < times; ++index) {
        text += part;
    }
    return text;
}

// A text area bound to a string it records every write of.
struct BoundTextArea {
    std::string value;
    std::vector<std::string> writes;
    // Stays below value and writes: members are built in order and destroyed in reverse, so the
    // strings both callbacks reach through this outlive the area.
    SettingsTextArea area{[this] { return value; },
                          [this](std::string text) {
                              // Copies first, because the next line moves the text away.
                              value = text;
                              writes.push_back(std::move(text));
                          },
                          "Placeholder", "Instructions", 1000};

    // value holds the initial text before area is built; refresh then brings the field in line
    // with it. The tests expect no entry in writes from this.
    explicit BoundTextArea(std::string initial = {}) : value(std::move(initial)) { area.refresh(); }

    // Inserts the whole string at the cursor as one edit, so the area sees one change however long
    // the text is.
    void paste(const std::string& text) { area.field()->insertPlainText(QString::fromStdString(text)); }
};

struct TextAreaTest : testing::Test {
    // The counters below expect the limit as "1,000", which needs a locale that groups digits with
    // commas.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(TextAreaTest, APasteIsCutToTheLimitInWholeCharacters)
{
    struct Case {
        const char* name;
        std::string pasted;
        std::string kept;
    };
    const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // 👍🏽: two code points, one character
    const std::string accented = "e\xCC\x81";                     // e + combining acute
    // The thumb is 8 bytes and the accented e is 3, and both are two code points. A limit of 1000
    // code points would keep only 500 thumbs, so these cases show that the limit goes by what a
    // person sees as one character.
    const std::vector<Case> cases{
        {"letters", repeated("a", 1200), repeated("a", 1000)},
        {"emoji", repeated(thumb, 1005), repeated(thumb, 1000)},
        {"combining accents", repeated(accented, 1001), repeated(accented, 1000)},
        {"exactly the limit", repeated("b", 1000), repeated("b", 1000)},
    };
    for (const Case& test : cases) {
        // A new area for each case, so the single write below can only come from this paste.
        BoundTextArea bound;
        bound.paste(test.pasted);
        // Storing the long text first and the cut text after it would give two entries, so the cut
        // has to come before the write.
        ASSERT_EQ(bound.writes.size(), 1U) << test.name << ": one paste, one write";
        EXPECT_EQ(bound.value, test.kept) << test.name;
        EXPECT_EQ(bound.area.field()->toPlainText().toStdString(), test.kept) << test.name;
        EXPECT_EQ(bound.area.counter()->text(), "1000/1,000") << test.name;
    }
}

TEST_F(TextAreaTest, ALongerStoredTextIsShownWholeUntilTheFirstEditCutsIt)
{
    BoundTextArea bound(repeated("x", 1200));
    // QString counts UTF-16 units, which equal characters here because the text is plain x.
    EXPECT_EQ(bound.area.field()->toPlainText().size(), 1200);
    EXPECT_EQ(bound.area.counter()->text(), "1200/1,000");
    EXPECT_TRUE(bound.writes.empty()) << "showing writes nothing";

    QTextCursor cursor = bound.area.field()->textCursor();
    // Typing in the middle rather than at the end shows which part of the text the cut removes.
    cursor.setPosition(10);
    bound.area.field()->setTextCursor(cursor);
    bound.area.field()->insertPlainText("y");
    ASSERT_EQ(bound.writes.size(), 1U);
    // The y makes 1201 characters, and the cut drops the last 201: 10 + 1 + 989 = 1000.
    EXPECT_EQ(bound.value, repeated("x", 10) + "y" + repeated("x", 989));
    // Position 11 is right behind the y. Refilling the field with setPlainText would send the
    // cursor back to the start.
    EXPECT_EQ(bound.area.field()->textCursor().position(), 11) << "the cursor stays after what was typed";
    EXPECT_EQ(bound.area.counter()->text(), "1000/1,000");
}

TEST_F(TextAreaTest, EmptyShowsThePlaceholderAndAZeroCount)
{
    BoundTextArea bound;
    EXPECT_EQ(bound.area.field()->placeholderText(), "Placeholder");
    EXPECT_EQ(bound.area.field()->accessibleName(), "Instructions");
    EXPECT_EQ(bound.area.counter()->text(), "0/1,000");
    // The locale is passed in here, so the one set in SetUp plays no part: German turns the limit
    // into 1.000 and leaves the count at 1000.
    EXPECT_EQ(SettingsTextArea::counterText(repeated("z", 1000), 1000, QLocale(QLocale::German, QLocale::Germany)),
              "1000/1.000")
        << "the count is never grouped, the limit always";
}

TEST_F(TextAreaTest, PreEditTextIsNeitherCountedNorWrittenUntilCommitted)
{
    BoundTextArea bound("ab");
    QPlainTextEdit* field = bound.area.field();
    // The commit goes in at the cursor, so it has to stand behind "ab" to give "ab你".
    field->moveCursor(QTextCursor::End);

    // Qt keeps text that is still being composed in the layout and not in the document, so the
    // document still reads "ab" here.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(field, &composing);
    EXPECT_TRUE(bound.writes.empty());
    EXPECT_EQ(bound.area.counter()->text(), "2/1,000");

    QInputMethodEvent committed;
    // The commit puts one character into the document. It is three bytes in UTF-8, yet the counter
    // goes from 2 to 3.
    committed.setCommitString(QStringLiteral("你"));
    QCoreApplication::sendEvent(field, &committed);
    ASSERT_EQ(bound.writes.size(), 1U);
    EXPECT_EQ(bound.value, "ab你");
    EXPECT_EQ(bound.area.counter()->text(), "3/1,000");
}

TEST(SettingsSliderRowTest, SnapsToWholeStepsFromTheLowerBoundWithinTheRange)
{
    // (1.0 - 0.2) / 0.05 gives 16 steps, so the valid indexes run from 0 to 16.
    const SettingsSliderRow::Range interval{.lower = 0.2, .upper = 1.0, .step = 0.05};
    struct Case {
        double value;
        int index;
    };
    // 0.33 lies 2.6 steps above the lower bound and rounds to 3. The values 0.1 and 4 are out of
    // range and are held at the first and last index.
    for (const Case test : std::vector<Case>{{0.2, 0}, {0.3, 2}, {0.33, 3}, {0.35, 3}, {1.0, 16}, {0.1, 0}, {4, 16}}) {
        EXPECT_EQ(SettingsSliderRow::stepIndex(test.value, interval), test.index) << test.value;
    }
    // Compared without a tolerance: multiplying and adding in doubles can land a hair beside 0.35,
    // and that would be stored and compared as a different number.
    EXPECT_EQ(SettingsSliderRow::stepValue(3, interval), 0.35) << "exactly the stored value a person expects";
    EXPECT_EQ(SettingsSliderRow::stepValue(16, interval), 1.0);
    EXPECT_EQ(SettingsSliderRow::stepValue(5, {.lower = 10, .upper = 22, .step = 1}), 15);
}

TEST(SettingsSliderRowTest, ShowingAValueBetweenStepsWritesNothingAndAMoveWritesOnce)
{
    double stored = 0.3;
    std::vector<double> writes;
    SettingsSliderRow row(
        "Title", "Detail", "200", "1000", {.lower = 0.2, .upper = 1.0, .step = 0.05}, [&] { return stored; },
        [&](double value) {
            stored = value;
            writes.push_back(value);
        },
        [](double value) { return std::to_string(std::llround(value * 1000)) + " ms"; });
    // The row was built while 0.3 was stored; it learns of the new value through refresh, which
    // reads the getter again.
    stored = 0.33; // changed elsewhere, between two steps
    row.refresh();
    EXPECT_TRUE(writes.empty()) << "showing a value never writes the step it snaps to";
    EXPECT_EQ(stored, 0.33);
    EXPECT_EQ(row.valueLabel()->text(), "330 ms");
    // The handle rests on step 3, which stands for 0.35, while the label still shows the stored
    // 330 ms.
    EXPECT_EQ(row.slider()->value(), 3);
    EXPECT_EQ(row.minimumLabel()->text(), "200");
    EXPECT_EQ(row.maximumLabel()->text(), "1000");
    EXPECT_EQ(row.slider()->accessibleName(), "Title");

    // The key moves the handle from step 3 to step 4, so 0.2 + 4 × 0.05 = 0.4 is written. A step
    // counted from the stored 0.33 would give 0.38.
    pressKey(row.slider(), Qt::Key_Right);
    ASSERT_EQ(writes, std::vector<double>{0.4});
    EXPECT_EQ(row.valueLabel()->text(), "400 ms");
}

TEST(SettingsSliderRowTest, AScreenReaderHearsTheValueAsShownAndTheSettingsNumbers)
{
    double stored = 0.3;
    SettingsSliderRow row(
        "Hold interval", "Detail", "200", "1000", {.lower = 0.2, .upper = 1.0, .step = 0.05}, [&] { return stored; },
        [&](double value) { stored = value; },
        [](double value) { return std::to_string(std::llround(value * 1000)) + " ms"; });
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(row.slider());
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->role(), QAccessible::SpinBox) << "screen readers speak a slider's number, a spin button's text";
    EXPECT_EQ(heard->text(QAccessible::Name), "Hold interval");
    EXPECT_EQ(heard->text(QAccessible::Value), "300 ms") << "the value shown, not the slider's position";
    ASSERT_NE(heard->textInterface(), nullptr) << "the shown value reaches the desktop's bus as the slider's text";
    // characterCount as the end offset reads the complete text.
    EXPECT_EQ(heard->textInterface()->text(0, heard->textInterface()->characterCount()), "300 ms");
    ASSERT_NE(heard->valueInterface(), nullptr);
    // The handle sits on step 2 here, but the value interface talks in the setting's own units, so
    // it reports 0.3 within 0.2 to 1.0.
    EXPECT_DOUBLE_EQ(heard->valueInterface()->currentValue().toDouble(), 0.3);
    EXPECT_DOUBLE_EQ(heard->valueInterface()->minimumValue().toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(heard->valueInterface()->maximumValue().toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(heard->valueInterface()->minimumStepSize().toDouble(), 0.05);

    // Setting through accessibility ends in the row's setter, the one place in this test that
    // changes stored after its start.
    heard->valueInterface()->setCurrentValue(0.5);
    EXPECT_DOUBLE_EQ(stored, 0.5) << "a screen reader sets the setting's own number";
    EXPECT_EQ(heard->text(QAccessible::Value), "500 ms");
}

TEST(SettingsAccentPickerTest, AClickWritesItsPresetAndTheSelectionIsSpokenAndShown)
{
    TarrowAccentPreset stored = TarrowAccentPreset::blue;
    std::vector<TarrowAccentPreset> writes;
    SettingsAccentPicker picker([&] { return stored; },
                                [&](TarrowAccentPreset preset) {
                                    stored = preset;
                                    writes.push_back(preset);
                                });
    // No window or layout gives the picker a size here, so it takes its own size hint before it is
    // clicked.
    picker.resize(picker.sizeHint());
    EXPECT_EQ(picker.accessibleName(), "Accent color");
    // The preset called orange in code is the one people see and hear as Amber.
    QAbstractButton* amber = picker.swatch(TarrowAccentPreset::orange);
    EXPECT_EQ(amber->toolTip(), "Amber");
    EXPECT_EQ(amber->accessibleName(), "Amber");
    EXPECT_EQ(spokenValue(picker.swatch(TarrowAccentPreset::blue)), "Selected");
    EXPECT_TRUE(picker.swatch(TarrowAccentPreset::blue)->isSelected());
    EXPECT_EQ(spokenValue(amber), "");
    for (SettingsAccentSwatch* swatch :
         {picker.swatch(TarrowAccentPreset::blue), picker.swatch(TarrowAccentPreset::orange)}) {
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(swatch);
        EXPECT_EQ(heard->role(), QAccessible::Button) << "a button with the selected trait, not a check box";
        EXPECT_FALSE(heard->state().checked);
        // blue is the stored preset, so it alone reports the selected state.
        EXPECT_EQ(heard->state().selected, swatch->preset() == TarrowAccentPreset::blue);
    }

    // The second click hits a swatch that is already selected. Both clicks must write, so the
    // setter has to cope with receiving the same preset twice.
    click(amber);
    click(amber);
    EXPECT_EQ(writes, (std::vector{TarrowAccentPreset::orange, TarrowAccentPreset::orange}))
        << "the selected swatch writes again";
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(amber)->state().selected);
    EXPECT_EQ(spokenValue(amber), "Selected");
    EXPECT_FALSE(picker.swatch(TarrowAccentPreset::blue)->isSelected());

    // Rose has not been clicked before, so only the key press can have stored it.
    pressKey(picker.swatch(TarrowAccentPreset::rose), Qt::Key_Space);
    EXPECT_EQ(stored, TarrowAccentPreset::rose) << "Space chooses the focused swatch";
}

TEST(SettingsAccentPickerTest, TheRingShowsSelectionThenFocusThenHover)
{
    const QColor primary(Qt::black);
    const QColor accent(Qt::blue);
    struct Case {
        bool selected, focused, hovering;
        double alpha;
        QColor rgb;
    };
    // Each row drops the strongest flag of the row above: selected wins over the rest, focus wins
    // over hover, and hover shows only when it is alone. With no flag set the ring is fully
    // transparent, as checked after the loop.
    const std::vector<Case> cases{
        {true, true, true, 0.9, primary},
        {false, true, true, 1.0, accent},
        {false, false, true, 0.42, primary},
    };
    for (const Case& test : cases) {
        const QColor ring =
            SettingsAccentSwatch::ringColor(test.selected, test.focused, test.hovering, primary, accent, {});
        // QColor stores alpha as an integer channel, so 0.42 does not come back exactly.
        EXPECT_NEAR(ring.alphaF(), test.alpha, 0.01);
        // rgb() leaves the alpha out, so this compares the colour alone.
        EXPECT_EQ(ring.rgb(), test.rgb.rgb());
    }
    EXPECT_EQ(SettingsAccentSwatch::ringColor(false, false, false, primary, accent, {}).alpha(), 0);
}

// Hovering and selecting move with ease-outs on the frame clock; under reduced motion they
// change at once and ask for no frames.
TEST(SettingsAccentPickerTest, SwatchesAnimateUnlessMotionIsReduced)
{
    for (const bool reduce : {false, true}) {
        // Set before the picker is built, so its first selection already runs under this setting.
        TarrowMotionPreference::shared().setReduceMotion(reduce);
        ViewContextFixture fixture;
        TarrowAccentPreset stored = TarrowAccentPreset::system;
        SettingsAccentPicker picker([&] { return stored; }, [&](TarrowAccentPreset preset) { stored = preset; },
                                    &fixture.frameClock);
        EXPECT_FALSE(fixture.frameClock.isTicking()) << "the first selection shows at once";

        QAbstractButton* lime = picker.swatch(TarrowAccentPreset::lime);
        // Sent straight to the swatch, so hovering does not depend on where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(lime, &enter);
        EXPECT_EQ(fixture.frameClock.isTicking(), !reduce) << "hover, reduce motion " << reduce;
        // One advance of 0.2 s passes the end of the hover animation, so the clock must have
        // stopped before the click starts the next one.
        fixture.advance(0.2);
        EXPECT_FALSE(fixture.frameClock.isTicking()) << "settled after 0.14 s";

        click(lime);
        EXPECT_EQ(fixture.frameClock.isTicking(), !reduce) << "selection, reduce motion " << reduce;
        fixture.advance(0.2);
        EXPECT_FALSE(fixture.frameClock.isTicking());
    }
    // The preference is shared by later tests. The checks above are EXPECTs, which carry on after
    // a failure, so this line is still reached.
    TarrowMotionPreference::shared().setReduceMotion(false);
}

} // namespace
