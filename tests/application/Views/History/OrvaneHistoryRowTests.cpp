/*
 * Puts one history row into a shown window and checks what a user meets there: the height of its
 * preview, the controls that hover, focus or an open menu reveal, the accessible names, the Tab
 * order and the side the text starts from. Tests build a RowHarness, which parks the pointer off
 * the row and counts the open and delete callbacks. They then change the row's state through
 * setHovered, focus or events sent by hand, and run the pending events before looking where the
 * row reacts later.
 */
#include "Views/History/OrvaneHistoryRow.h"

#include "../ViewContextFixture.h"
#include "../ViewsTestRecords.h"
#include "Views/Components/HistoryCopyControl.h"
#include "Views/Components/OutputCopyButton.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Apart from the random id, two items differ only in their text and outputs: the date and the
// metadata are the same for each.
OrvaneHistoryItem itemWith(std::string text, std::vector<OrvaneOutput> outputs = {})
{
    return OrvaneHistoryItem(Uuid::random(), std::move(text), CopyMetadata{}, std::move(outputs), Date{1'800'000'000});
}

// The window owns the row, so the raw pointer must not be deleted. Members are destroyed in
// reverse order: the window takes the row with it while the counters and the context the row was
// built with still exist.
struct RowHarness {
    ViewContextFixture views;
    QWidget window;
    int opened = 0;
    int deleted = 0;
    OrvaneHistoryRow* row = nullptr;

    explicit RowHarness(std::string text, std::vector<OrvaneOutput> outputs = {})
    {
        // Something else in the window takes the focus the window gets when it is shown.
        auto* elsewhere = new QWidget(&window);
        // A plain QWidget accepts no focus by default. This one is also created before the row,
        // which puts it ahead of the row's buttons in the window's focus chain.
        elsewhere->setFocusPolicy(Qt::StrongFocus);
        row = new OrvaneHistoryRow(
            views.context, {itemWith(std::move(text), std::move(outputs)), {}}, [this] { ++opened; },
            [this] { ++deleted; }, &window);
        window.resize(360, 300);
        // The height depends on the width, so it is asked for at the same 360. The top at 150
        // keeps the row clear of the point (5, 5), where the pointer is parked.
        row->setGeometry(0, 150, 360, row->heightForWidth(360));
        window.show();
        QCursor::setPos(window.mapToGlobal(QPoint(5, 5))); // the pointer away from the row
        runPendingEvents();
    }
};

TEST(OrvaneHistoryRowTest, PreviewTakesOneOrTwoLinesAndTheRowItsHeight)
{
    RowHarness shortRow("A short copied text");
    // One word of 200,000 letters offers no space to wrap at, so the second line can only come
    // from a break inside the word.
    RowHarness longRow(std::string(200'000, 'w') + " end");
    EXPECT_EQ(shortRow.row->previewLineCount(), 1);
    EXPECT_EQ(longRow.row->previewLineCount(), 2);
    EXPECT_LT(shortRow.row->heightForWidth(360), longRow.row->heightForWidth(360));
    EXPECT_EQ(longRow.row->rowModel().preview.size(), OrvaneHistoryRowModel::previewCharacterLimit);
    EXPECT_EQ(shortRow.row->openButton()->accessibleName(),
              "A short copied text, " + shortRow.row->rowModel().metadataLine);
}

// The list sizes rows without laying their text out; the size must match what the row draws,
// also for texts that only just fit or just do not, line breaks and right-to-left text.
TEST(OrvaneHistoryRowTest, MeasuredHeightAgreesWithTheLinesDrawn)
{
    // The text measured as the one-line reference. Comparing heights with it, rather than with
    // pixel numbers, keeps the test independent of the font.
    const QString oneLineHeight = QStringLiteral("x");
    const std::string previews[] = {
        "Short",
        "Two words apart on one line only",
        "Line one\nline two",
        "Ends with a break\n",
        std::string(40, 'i'),
        std::string(120, 'i'),
        "Spaces hang at the end" + std::string(300, ' '),
        "Office ﬁnal ﬂow and ligatures: fi fl ffi " + std::string(20, 'W'),
        "שלום עולם, זהו טקסט בעברית שנכתב מימין לשמאל כדי לבדוק",
        "Emoji 😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀 at the end",
    };
    for (const std::string& preview : previews) {
        // Ten texts at four widths make 40 harnesses. The same text may need two lines at 220 and
        // only one at 520, so the switch between them is tested from both sides.
        for (const int width : {220, 300, 360, 520}) {
            RowHarness harness(preview);
            // The harness sized the row for 360. Without this the drawn line count would belong to
            // that width while the measured one belongs to the loop's.
            harness.row->setGeometry(0, 150, width, harness.row->heightForWidth(width));
            // Both heights are taken at the same width, so a difference means a second line. The
            // comparison below fails both ways: measured two but drawn one, and the reverse.
            const bool measuredTwo = OrvaneHistoryRow::heightFor(harness.row->rowModel().preview, width)
                                     > OrvaneHistoryRow::heightFor(oneLineHeight, width);
            EXPECT_EQ(measuredTwo, harness.row->previewLineCount() == 2) << preview << " at " << width;
        }
    }
}

TEST(OrvaneHistoryRowTest, TrailingControlsShowWhileHoveredOrFocusedInside)
{
    RowHarness harness("Copied text");
    OrvaneHistoryRow& row = *harness.row;
    // focusWidget() is null while no widget of the application has the focus, hence the fallback
    // in the message.
    EXPECT_FALSE(row.isRevealed()) << "hovered " << row.isHovered() << " focus "
                                   << (QApplication::focusWidget()
                                           ? QApplication::focusWidget()->metaObject()->className()
                                           : "none");
    EXPECT_TRUE(row.deleteButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // click() is a direct call and not a mouse event, so the attribute checked above cannot stop
    // it. The zero count needs a refusal of its own.
    row.deleteButton()->click();
    EXPECT_EQ(harness.deleted, 0) << "the hidden delete button ignores clicks";

    row.setHovered(true);
    EXPECT_TRUE(row.isRevealed());
    row.deleteButton()->click();
    EXPECT_EQ(harness.deleted, 1);
    // Hover ends here, so that from now on only focus can reveal the controls.
    row.setHovered(false);

    // setFocus in an inactive window is merely remembered until the window becomes active, and
    // focusWidget() would not report the button.
    QApplication::setActiveWindow(&harness.window);
    row.openButton()->setFocus(Qt::TabFocusReason);
    runPendingEvents();
    EXPECT_TRUE(row.isRevealed()) << "focus on the open button reveals without hover";
    // The number of stops between the two buttons is left open. The limit of three presses makes a
    // broken order fail at the assertion below instead of looping forever.
    for (int press = 0; press < 3 && QApplication::focusWidget() != row.deleteButton(); ++press) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        runPendingEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), row.deleteButton());
    EXPECT_TRUE(row.isRevealed()) << "focus on the delete button keeps it shown";
    EXPECT_FALSE(row.deleteButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
    row.deleteButton()->click();
    // The count goes from 1 to 2, so the click made while the button was hidden was dropped and
    // not kept for later.
    EXPECT_EQ(harness.deleted, 2);

    row.openButton()->click();
    EXPECT_EQ(harness.opened, 1);
}

// The pointer leaves the row as the copy menu opens over it (X sends the row a Leave): the menu
// keeps its entries and the row its controls until the menu closes.
TEST(OrvaneHistoryRowTest, TheCopyMenuKeepsItsEntriesAndTheRowRevealedWhileOpen)
{
    // Two outputs give the copy control a menu. With one it is a plain button, as the screen
    // reader test below shows.
    RowHarness harness("Copied text", {outputOf(OrvaneAction::summarize, "the summary"),
                                       outputOf(OrvaneAction::translate, "the translation")});
    OrvaneHistoryRow& row = *harness.row;
    row.setHovered(true);
    runPendingEvents();
    HistoryCopyControl* control = row.copyControl();
    ASSERT_NE(control->menu(), nullptr);
    QWidget* menuButton = control->menuButton();
    const QPointF centre = QRectF(menuButton->rect()).center();
    // No release follows, so the press alone has to open the menu. The test goes on while the menu
    // is open, which means the press handler must return and not wait for it to close.
    QMouseEvent press(QEvent::MouseButtonPress, centre, menuButton->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      {});
    QApplication::sendEvent(menuButton, &press);
    ASSERT_TRUE(control->menu()->isVisible());
    // QPointer turns null when the action is deleted, so a menu that rebuilt its entries is
    // noticed without touching a dangling pointer. Index 1 is the translation, the second output
    // passed in.
    const QPointer<QAction> translation = control->menu()->actions().at(1);

    // The pointer was never over the row, hover having been set by call, so the Leave has to be
    // sent by hand.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    runPendingEvents();
    ASSERT_FALSE(translation.isNull()) << "the open menu's entries stay";
    EXPECT_TRUE(control->menu()->isVisible());
    EXPECT_TRUE(row.isRevealed()) << "the row stays revealed while its menu is open";
    EXPECT_FALSE(control->testAttribute(Qt::WA_TransparentForMouseEvents));
    translation->trigger();
    EXPECT_EQ(harness.views.pasteboard.contents, "the translation");

    // Triggering the action directly does not close the menu. No second Leave follows either, so
    // the row has to notice by itself that nothing holds its controls open any more.
    control->menu()->close();
    runPendingEvents();
    EXPECT_FALSE(row.isRevealed()) << "closed with the pointer elsewhere, the row hides its controls";
}

// What a screen reader meets in a row, its named elements in order, indented by depth (the
// layout's nameless groups left out): the open button is one element whose label says what its
// glyphs and text show, and the copy control is the one button its form has.
TEST(OrvaneHistoryRowTest, AScreenReaderMeetsOneOpenButtonOneCopyButtonAndTheDeleteButton)
{
    const struct {
        const char* name;
        std::vector<OrvaneOutput> outputs;
        QString copyElement;
    } cases[] = {
        {"one result", {outputOf(OrvaneAction::translate, "the translation")}, "Button 'Copy translation'"},
        {"two results",
         {outputOf(OrvaneAction::summarize, "the summary"), outputOf(OrvaneAction::translate, "the translation")},
         "ButtonMenu 'Copy summary or translation'"},
    };
    for (const auto& test : cases) {
        RowHarness harness("Copied text", test.outputs);
        QStringList heard;
        // A std::function because the lambda calls itself by name, which a lambda held in an auto
        // variable cannot do.
        std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* element, int depth) {
            const QString name = element->text(QAccessible::Name);
            if (!name.isEmpty()) {
                heard << QString(depth * 2, ' ')
                             + QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(element->role()))
                             + " '" + name + "'";
            }
            for (int index = 0; index < element->childCount(); ++index) {
                // Only a named element indents its children. A nameless row at depth 0 passes 0
                // on, so its buttons are heard without indentation, as expected below; a named
                // child inside a button would add a line and fail.
                walk(element->child(index), depth + (name.isEmpty() ? 0 : 1));
            }
        };
        walk(QAccessible::queryAccessibleInterface(harness.row), 0);
        const OrvaneHistoryRowModel& model = harness.row->rowModel();
        const QStringList expected{"Button '" + model.preview + ", " + model.metadataLine + "'", test.copyElement,
                                   "Button 'Delete history item'"};
        EXPECT_EQ(heard.join('\n').toStdString(), expected.join('\n').toStdString()) << test.name;

        // Tab goes through them in that order.
        const auto nextStop = [](QWidget* from) {
            // The focus chain is a ring that also holds widgets accepting no focus. The loop skips
            // those and ends back at the start if nothing else qualifies. It reads the policy
            // alone, so the buttons count although the row is not revealed.
            QWidget* next = from->nextInFocusChain();
            while (next != from && next->focusPolicy() == Qt::NoFocus) {
                next = next->nextInFocusChain();
            }
            return next;
        };
        // singleButton() is null when the control shows a menu. The cast gives both branches the
        // common type QWidget*.
        QWidget* copy = harness.row->copyControl()->singleButton() != nullptr
                            ? static_cast<QWidget*>(harness.row->copyControl()->singleButton())
                            : harness.row->copyControl()->menuButton();
        EXPECT_EQ(nextStop(harness.row->openButton()), copy) << test.name;
        EXPECT_EQ(nextStop(copy), harness.row->deleteButton()) << test.name;
    }
}

// The preview runs in the direction its first letter gives, as the result views do: a mark
// that Qt counts as right to left is no letter, and a symbol before a Hebrew word is none either.
TEST(OrvaneHistoryRowTest, ThePreviewRunsInTheDirectionOfItsFirstLetter)
{
    // Digits decide nothing either: in the last case "42 " is passed over and the first Arabic
    // letter sets the direction.
    const struct {
        const char* name;
        std::string preview;
        bool rightToLeft;
    } cases[] = {
        {"Latin after a right-to-left mark", "\u200FPlain Latin words", false},
        {"Hebrew after a musical symbol", "\U0001D11E \u05E9\u05DC\u05D5\u05DD", true},
        {"digits, then Arabic", "42 \u0645\u0631\u062D\u0628\u0627", true},
    };
    for (const auto& entry : cases) {
        RowHarness harness(entry.preview);
        const QImage image = harness.row->openButton()->grab().toImage();
        // One pixel near the top edge stands for the whole background. The comparison below is
        // exact, so the scanned area must have a single flat colour behind the text.
        const QRgb background = image.pixel(image.width() / 2, 1);
        // The ink of the preview's line, right of the glyph column and above the metadata line.
        int left = image.width();
        // With no ink found this stays -1, which the assertion below catches. Otherwise a blank
        // image would pass the left-to-right check, as -1 is less than the middle.
        int right = -1;
        for (int y = 0; y < image.height() / 2; ++y) {
            for (int x = 42; x < image.width(); ++x) {
                if (image.pixel(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, 0) << entry.name;
        // For an image 360 wide this is 42 + 318 / 2 = 201. The previews must stay short enough
        // for one half, since a text crossing the middle fails in either direction.
        const int middle = 42 + (image.width() - 42) / 2;
        if (entry.rightToLeft) {
            EXPECT_GT(left, middle) << entry.name << ": from the right edge";
        } else {
            EXPECT_LT(right, middle) << entry.name << ": from the left edge";
        }
    }
}

} // namespace
