/*
 * Runs the history list in a shown window and checks its empty state, the building of rows near
 * the visible part, hover, keyboard focus and animated removal. ListHarness hands the view its
 * items and records the text of those selected or deleted. Tests replace the list through
 * setInputs and find rows by item id; a row must stay the same object across such an update, so
 * pointers taken before it are compared after it. The removal test moves the animation on with the
 * fixture's advance.
 */
#include "Views/History/OrvaneHistoryView.h"

#include "TarrowKit/App/TarrowAppearancePreferences.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"

#include "../ViewContextFixture.h"
#include "Views/History/KeyCap.h"
#include "Views/History/OrvaneHistoryRow.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QScrollArea>
#include <QKeyEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each date is 1 less than the one before, so number 0 is the newest. The number in the text lets
// a test read an item's position back from its row.
std::vector<OrvaneHistoryItem> itemsNewestFirst(int count)
{
    std::vector<OrvaneHistoryItem> items;
    for (int index = 0; index < count; ++index) {
        items.emplace_back(Uuid::random(), "Copied text number " + std::to_string(index), CopyMetadata{},
                           std::vector<OrvaneOutput>{}, Date{1'800'000'000.0 - index});
    }
    return items;
}

// The view is a member and also a child of the window. Declared after the window, it is destroyed
// first and leaves its parent; the other way round the window would try to delete an object that
// is not on the heap. The vectors its callbacks write to outlive it too.
struct ListHarness {
    ViewContextFixture views;
    std::vector<std::string> selected;
    std::vector<std::string> deleted;
    QWidget window;
    OrvaneHistoryView view;

    explicit ListHarness(std::vector<OrvaneHistoryItem> items)
        : view(
            views.context, {std::move(items), {}},
            [this](const OrvaneHistoryItem& item) { selected.push_back(item.sourceText()); },
            [this](const OrvaneHistoryItem& item) { deleted.push_back(item.sourceText()); }, &window)
    {
        window.resize(360, 500);
        view.setGeometry(0, 150, 360, 300);
        window.show();
        QCursor::setPos(window.mapToGlobal(QPoint(5, 5))); // the pointer away from the list
        runPendingEvents();
    }
};

TEST(OrvaneHistoryViewTest, EmptyHistoryTeachesTheDoubleCopy)
{
    ListHarness harness({});
    EXPECT_TRUE(harness.view.isShowingEmptyState());
    EXPECT_TRUE(harness.view.scrollArea()->isHidden());
    QStringList texts;
    for (const QLabel* label : harness.view.emptyState()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains("Copy a selection twice"));
    EXPECT_TRUE(texts.contains("Orvane will open here with the result."));
    std::vector<KeyCap*> caps;
    for (QWidget* child : harness.view.emptyState()->findChildren<QWidget*>()) {
        // The cast needs no Qt meta-object for the class, which a search by findChildren<KeyCap*>
        // would.
        if (auto* cap = dynamic_cast<KeyCap*>(child)) {
            caps.push_back(cap);
        }
    }
    ASSERT_EQ(caps.size(), 2);
    EXPECT_EQ(caps.front()->label(), "Ctrl C");
    // The phrase sits on the widget that holds the cap, while the cap itself shows just the keys.
    EXPECT_EQ(caps.front()->parentWidget()->accessibleName(), "Press Ctrl C twice");
    EXPECT_GE(harness.view.height(), 238);
}

// The environment tells its observers before it holds the new values: the empty home paints with
// the values it is handed, not the ones it would read back.
TEST(OrvaneHistoryViewTest, TheEmptyHomeTakesTheColoursOfANewTheme)
{
    ListHarness harness({});
    TarrowEnvironment environment;
    environment.attachTo(&harness.window);
    runPendingEvents();
    QLabel* title = nullptr;
    for (QLabel* label : harness.view.emptyState()->findChildren<QLabel*>()) {
        if (label->text() == "Copy a selection twice") {
            title = label;
        }
    }
    ASSERT_NE(title, nullptr);
    // Two schemes in turn: a title that kept its first colour would fail at least one of them,
    // provided their label colours differ.
    for (const TarrowAppearance scheme : {TarrowAppearance::light, TarrowAppearance::dark}) {
        TarrowEnvironmentValues values = environment.values();
        values.theme = TarrowResolvedTheme::resolve(TarrowAppearancePreferences::default_(), scheme, false);
        environment.values = values;
        runPendingEvents();
        EXPECT_EQ(title->palette().color(QPalette::WindowText), values.theme.primaryLabel) << static_cast<int>(scheme);
    }
}

TEST(OrvaneHistoryViewTest, FiveHundredItemsBuildOnlyTheRowsNearTheView)
{
    ListHarness harness(itemsNewestFirst(500));
    const auto built = harness.view.builtRows();
    ASSERT_FALSE(built.empty());
    EXPECT_LT(built.size(), 20u);
    EXPECT_EQ(built.front()->inputs().item.sourceText(), "Copied text number 0");
    EXPECT_LE(harness.view.scrollArea()->height(), 286);
    EXPECT_EQ(harness.view.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    harness.view.scrollArea()->verticalScrollBar()->setValue(harness.view.scrollArea()->verticalScrollBar()->maximum());
    runPendingEvents();
    // Fetched again because scrolling may have removed rows, so the pointers in built are not used
    // any more. The same bound at the end shows that rows left behind do not pile up.
    const auto atEnd = harness.view.builtRows();
    EXPECT_LT(atEnd.size(), 20u);
    EXPECT_EQ(atEnd.back()->inputs().item.sourceText(), "Copied text number 499");

    atEnd.back()->openButton()->click();
    // The delete button ignores clicks until its row is revealed; the open button above needs no
    // hover.
    atEnd.back()->setHovered(true);
    atEnd.back()->deleteButton()->click();
    EXPECT_EQ(harness.selected, std::vector<std::string>{"Copied text number 499"});
    EXPECT_EQ(harness.deleted, std::vector<std::string>{"Copied text number 499"});
}

TEST(OrvaneHistoryViewTest, HoverStaysWithItsItemWhenANewOneArrives)
{
    auto items = itemsNewestFirst(3);
    // Passed as a copy, so the test keeps the items whose ids it looks rows up by.
    ListHarness harness(items);
    OrvaneHistoryRow* second = harness.view.rowFor(items[1].id());
    ASSERT_NE(second, nullptr);
    second->setHovered(true);

    // Inserting at the front shifts the indexes: what was items[1] is items[2] below, with the
    // same id.
    items.insert(items.begin(), OrvaneHistoryItem(Uuid::random(), "Newest", CopyMetadata{}, {}, Date{1'900'000'000}));
    harness.view.setInputs({items, {}});
    runPendingEvents();
    EXPECT_EQ(harness.view.rowFor(items[2].id()), second) << "the same row, moved down";
    EXPECT_TRUE(second->isHovered());
    EXPECT_FALSE(harness.view.rowFor(items[0].id())->isHovered());
    EXPECT_GT(second->y(), harness.view.rowFor(items[1].id())->y());
}

TEST(OrvaneHistoryViewTest, FocusMovingDownTheListScrollsAndBuildsAhead)
{
    ListHarness harness(itemsNewestFirst(60));
    QApplication::setActiveWindow(&harness.window);
    auto rows = harness.view.builtRows();
    const std::size_t builtAtFirst = rows.size();
    // The last row built is expected to lie below the visible part, so giving it the focus forces
    // a scroll.
    rows.back()->openButton()->setFocus(Qt::TabFocusReason);
    runPendingEvents();
    EXPECT_GT(harness.view.scrollArea()->verticalScrollBar()->value(), 0);
    const std::string last = harness.view.builtRows().back()->inputs().item.sourceText();
    // Numbers start at 0: with 9 rows built at first the last is number 8, so 9 or more shows that
    // further rows were built. The number is what follows the last space in the text.
    EXPECT_GT(std::stoul(last.substr(last.rfind(' ') + 1)), builtAtFirst - 1);
}

TEST(OrvaneHistoryViewTest, TabWalksPastTheRowsBuiltAtFirst)
{
    ListHarness harness(itemsNewestFirst(60));
    QApplication::setActiveWindow(&harness.window);
    const std::size_t builtAtFirst = harness.view.builtRows().size();
    // With 9 rows built at first, numbers 0 to 8 exist and the target is 12, the fourth row beyond
    // them.
    const std::string target = "Copied text number " + std::to_string(builtAtFirst + 3);
    harness.view.builtRows().front()->openButton()->setFocus(Qt::TabFocusReason);
    const OrvaneHistoryRow* reached = nullptr;
    // A row has more than one Tab stop, so this takes more presses than rows. The limit turns a
    // focus that gets stuck into a failure.
    for (int press = 0; press < 200 && reached == nullptr; ++press) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        runPendingEvents();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        ASSERT_TRUE(harness.view.isAncestorOf(focused)) << "Tab stays in the list, press " << press;
        // An open button has its row as parent. For other focused widgets the cast may give null,
        // and the walk goes on.
        const auto* row = dynamic_cast<OrvaneHistoryRow*>(focused->parentWidget());
        if (row != nullptr && focused == row->openButton() && row->inputs().item.sourceText() == target) {
            reached = row;
        }
    }
    ASSERT_NE(reached, nullptr);
    const QRect visible(QPoint(0, 0), harness.view.scrollArea()->viewport()->size());
    // Tests one point just inside the row's top left corner, so the row's top must be in view but
    // not its whole height.
    EXPECT_TRUE(visible.contains(reached->mapTo(harness.view.scrollArea()->viewport(), QPoint(1, 1))));
}

TEST(OrvaneHistoryViewTest, AnAnimatedRemovalFadesTheRowAndMovesThoseBelowUp)
{
    auto items = itemsNewestFirst(4);
    ListHarness harness(items);
    OrvaneHistoryRow* third = harness.view.rowFor(items[2].id());
    const int thirdTop = third->y();
    const int secondTop = harness.view.rowFor(items[1].id())->y();

    // Removes the second item, so the former third is items[1] from here on and its row should end
    // at secondTop.
    items.erase(items.begin() + 1);
    harness.view.setInputs({items, {}}, TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.18));
    runPendingEvents();
    EXPECT_EQ(harness.view.rowFor(items[1].id()), third);
    EXPECT_TRUE(harness.view.isAnimating());
    EXPECT_EQ(third->y(), thirdTop) << "the row below starts where it was";

    // Half of the 0.18 duration, so the row must be strictly between its two places. The next step
    // brings the total to 0.29, past the end.
    harness.views.advance(0.09);
    EXPECT_LT(third->y(), thirdTop);
    EXPECT_GT(third->y(), secondTop);
    harness.views.advance(0.2);
    EXPECT_FALSE(harness.view.isAnimating());
    EXPECT_EQ(third->y(), secondTop);

    // Without an animation the list changes at once.
    items.erase(items.begin());
    // No events are run after this call, so the view must have stopped animating by the time it
    // returns.
    harness.view.setInputs({items, {}});
    EXPECT_FALSE(harness.view.isAnimating());
    EXPECT_EQ(third->y(), harness.view.rowFor(items[0].id())->y());
}

} // namespace
