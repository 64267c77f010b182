#include "Views/History/OrvaneHistoryRow.h"

#include "../ViewContextFixture.h"
#include "Views/Components/HistoryCopyControl.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <string>

namespace {

OrvaneHistoryItem itemWith(std::string text)
{
    return OrvaneHistoryItem(Uuid::random(), std::move(text), CopyMetadata{}, {}, Date{1'800'000'000});
}

struct RowHarness {
    ViewContextFixture views;
    QWidget window;
    int opened = 0;
    int deleted = 0;
    OrvaneHistoryRow* row = nullptr;

    explicit RowHarness(std::string text)
    {
        // Something else in the window takes the focus the window gets when it is shown.
        auto* elsewhere = new QWidget(&window);
        elsewhere->setFocusPolicy(Qt::StrongFocus);
        row = new OrvaneHistoryRow(views.context, {itemWith(std::move(text)), {}}, [this] { ++opened; },
                                   [this] { ++deleted; }, &window);
        window.resize(360, 300);
        row->setGeometry(0, 150, 360, row->heightForWidth(360));
        window.show();
        QCursor::setPos(window.mapToGlobal(QPoint(5, 5))); // the pointer away from the row
        runPendingEvents();
    }
};

TEST(OrvaneHistoryRowTest, PreviewTakesOneOrTwoLinesAndTheRowItsHeight)
{
    RowHarness shortRow("A short copied text");
    RowHarness longRow(std::string(200'000, 'w') + " end");
    EXPECT_EQ(shortRow.row->previewLineCount(), 1);
    EXPECT_EQ(longRow.row->previewLineCount(), 2);
    EXPECT_LT(shortRow.row->heightForWidth(360), longRow.row->heightForWidth(360));
    EXPECT_EQ(longRow.row->rowModel().preview.size(), OrvaneHistoryRowModel::previewCharacterLimit);
    EXPECT_EQ(shortRow.row->openButton()->accessibleName(), "A short copied text, " + shortRow.row->rowModel().metadataLine);
}

// The list sizes rows without laying their text out; the size must match what the row draws,
// also for texts that only just fit or just do not, line breaks and right-to-left text.
TEST(OrvaneHistoryRowTest, MeasuredHeightAgreesWithTheLinesDrawn)
{
    const QString oneLineHeight = QStringLiteral("x");
    const std::string previews[] = {
        "Short", "Two words apart on one line only", "Line one\nline two", "Ends with a break\n",
        std::string(40, 'i'), std::string(120, 'i'), "Spaces hang at the end" + std::string(300, ' '),
        "Office ﬁnal ﬂow and ligatures: fi fl ffi " + std::string(20, 'W'), "שלום עולם, זהו טקסט בעברית שנכתב מימין לשמאל כדי לבדוק",
        "Emoji 😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀 at the end",
    };
    for (const std::string& preview : previews) {
        for (const int width : {220, 300, 360, 520}) {
            RowHarness harness(preview);
            harness.row->setGeometry(0, 150, width, harness.row->heightForWidth(width));
            const bool measuredTwo = OrvaneHistoryRow::heightFor(harness.row->rowModel().preview, width) >
                                     OrvaneHistoryRow::heightFor(oneLineHeight, width);
            EXPECT_EQ(measuredTwo, harness.row->previewLineCount() == 2) << preview << " at " << width;
        }
    }
}

TEST(OrvaneHistoryRowTest, TrailingControlsShowWhileHoveredOrFocusedInside)
{
    RowHarness harness("Copied text");
    OrvaneHistoryRow& row = *harness.row;
    EXPECT_FALSE(row.isRevealed()) << "hovered " << row.isHovered() << " focus "
                                   << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_TRUE(row.deleteButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
    row.deleteButton()->click();
    EXPECT_EQ(harness.deleted, 0) << "the hidden delete button ignores clicks";

    row.setHovered(true);
    EXPECT_TRUE(row.isRevealed());
    row.deleteButton()->click();
    EXPECT_EQ(harness.deleted, 1);
    row.setHovered(false);

    QApplication::setActiveWindow(&harness.window);
    row.openButton()->setFocus(Qt::TabFocusReason);
    runPendingEvents();
    EXPECT_TRUE(row.isRevealed()) << "focus on the open button reveals without hover";
    for (int press = 0; press < 3 && QApplication::focusWidget() != row.deleteButton(); ++press) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        runPendingEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), row.deleteButton());
    EXPECT_TRUE(row.isRevealed()) << "focus on the delete button keeps it shown";
    EXPECT_FALSE(row.deleteButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
    row.deleteButton()->click();
    EXPECT_EQ(harness.deleted, 2);

    row.openButton()->click();
    EXPECT_EQ(harness.opened, 1);
}

} // namespace
