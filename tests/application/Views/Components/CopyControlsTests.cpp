/*
 * Checks two copy controls: a button for one result, and a history control that is empty, a button
 * or a menu depending on how many results it gets. Copies go to the fixture's pasteboard, which
 * can be told to refuse them; an accepted copy shows a "copied" look for 0.7 s on the fixture's
 * clock. The tests click, press keys or trigger menu entries, then read the pasteboard, the help
 * text and the spoken name. Others cover when the pointer passes through and how an open menu pins
 * the panel.
 */
#include "Views/Components/HistoryCopyControl.h"
#include "Views/Components/OutputCopyButton.h"

#include "../ViewContextFixture.h"
#include "../ViewsTestRecords.h"

#include <QAccessibleInterface>
#include "TarrowKit/App/TarrowPresentationPinning.h"
#include "TarrowKit/App/TarrowPresentationPinningKey.h"

#include <QMenu>
#include "../ViewInput.h"

#include <gtest/gtest.h>

namespace {

// Asks Qt's accessibility interface, so it returns the name a screen reader gets, which may differ
// from the help text: after a copy one says "Summary copied", the other "Copied".
QString spokenName(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace

TEST(OutputCopyButton, CopiesExactlyTheTextAndSaysSo)
{
    ViewContextFixture fixture;
    OutputCopyButton button(fixture.context, "# Title\n\n**bold** text", "summary");
    button.show();
    EXPECT_EQ(button.helpText(), "Copy summary");
    EXPECT_EQ(spokenName(&button), "Copy summary");

    click(&button);
    // The Markdown source is copied as it stands, marks and blank line included.
    EXPECT_EQ(fixture.pasteboard.contents, "# Title\n\n**bold** text");
    EXPECT_TRUE(button.isCopied());
    EXPECT_EQ(button.helpText(), "Copied");
    EXPECT_EQ(spokenName(&button), "Summary copied");
    EXPECT_EQ(OutputCopyButton::capitalizedWords("long summary text"), "Long Summary Text");
}

// Each row: when the second copy comes, whether the clipboard refuses it, and whether the
// look is still "copied" at the given times after the first copy.
struct FeedbackCase {
    const char* name;
    std::optional<double> secondCopyAt;
    bool secondRefused;
    // Seconds since the first copy, in rising order, because the test moves the clock forward by
    // the difference between neighbours.
    std::vector<std::pair<double, bool>> copiedAt;
};

class CopyFeedbackTimes : public testing::TestWithParam<FeedbackCase> {};

TEST_P(CopyFeedbackTimes, EndsSevenTenthsOfASecondAfterTheLastAcceptedCopy)
{
    const FeedbackCase& row = GetParam();
    ViewContextFixture fixture;
    OutputCopyButton button(fixture.context, "result", "summary");
    button.show();
    button.copy();
    double now = 0;
    // A row without a second copy counts as done from the start, so the empty optional is never
    // read.
    bool secondDone = !row.secondCopyAt.has_value();
    for (const auto& [time, copied] : row.copiedAt) {
        // The clock stops exactly at the second copy before going on to the check. In the row
        // "again at 0.5 s" the look then lasts until 0.5 + 0.7 = 1.2 s: still there at 1.15, gone
        // at 1.25.
        if (!secondDone && *row.secondCopyAt <= time) {
            fixture.advance(*row.secondCopyAt - now);
            now = *row.secondCopyAt;
            // Set only now, so the first copy is accepted in every row. A refused second copy must
            // not extend the look, which still ends 0.7 s after the first.
            fixture.pasteboard.refuses = row.secondRefused;
            button.copy();
            secondDone = true;
        }
        fixture.advance(time - now);
        now = time;
        EXPECT_EQ(button.isCopied(), copied) << row.name << " at " << time;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CopyFeedbackTimes,
    testing::Values(FeedbackCase{"one copy", std::nullopt, false, {{0.65, true}, {0.75, false}}},
                    FeedbackCase{"again at 0.5 s", 0.5, false, {{0.75, true}, {1.15, true}, {1.25, false}}},
                    FeedbackCase{"refused again at 0.5 s", 0.5, true, {{0.65, true}, {0.75, false}}}),
    [](const auto& info) {
        std::string name = info.param.name;
        // Test names may not contain spaces or dots, so "again at 0.5 s" becomes "again_at_0_5_s".
        // The cast is needed because `isalnum` is undefined for negative values.
        std::ranges::replace_if(
            name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(OutputCopyButton, ARefusedCopyShowsNothingAndADisappearingButtonComesBackIdle)
{
    ViewContextFixture fixture;
    fixture.pasteboard.refuses = true;
    OutputCopyButton button(fixture.context, "result", "translation");
    button.show();
    button.copy();
    EXPECT_FALSE(button.isCopied());
    // The refused copy is counted as an attempt, which shows that the button did reach the
    // pasteboard.
    EXPECT_EQ(fixture.pasteboard.attempts.size(), 1u);

    fixture.pasteboard.refuses = false;
    button.copy();
    ASSERT_TRUE(button.isCopied());
    button.hide(); // the panel compacts within the 0.7 s
    EXPECT_FALSE(button.isCopied());
    button.show();
    fixture.advance(1);
    EXPECT_FALSE(button.isCopied());
}

TEST(OutputCopyButton, AButtonShownOnlyOnHoverLetsThePointerThroughUntilFocused)
{
    ViewContextFixture fixture;
    QWidget window;
    // It takes the focus the window gets as it is activated, which is not keyboard focus.
    auto* elsewhere = new QWidget(&window);
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    elsewhere->setGeometry(60, 60, 10, 10);
    auto* button = new OutputCopyButton(fixture.context, "result", "summary", false, &window);
    window.resize(100, 100);
    button->move(10, 10);
    window.show();
    // `childAt` skips widgets that are transparent for mouse events, so it finds nothing here
    // although the button lies at this point.
    EXPECT_EQ(window.childAt(button->geometry().center()), nullptr); // the pointer goes through

    // Activation has to be finished first, or the window's own first focus could come after the
    // Tab focus and take it away.
    window.activateWindow();
    runPendingEvents();
    button->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(window.childAt(button->geometry().center()), button);
    pressKey(button, Qt::Key_Space);
    EXPECT_EQ(fixture.pasteboard.contents, "result");
}

TEST(HistoryCopyControl, TakesItsFormFromTheNumberOfResults)
{
    ViewContextFixture fixture;
    // With no results the control has neither form and asks for no room in a layout.
    HistoryCopyControl none(fixture.context, {}, true);
    EXPECT_EQ(none.singleButton(), nullptr);
    EXPECT_EQ(none.menu(), nullptr);
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));

    HistoryCopyControl one(fixture.context, {outputOf(OrvaneAction::summarize, "sum")}, true);
    ASSERT_NE(one.singleButton(), nullptr);
    EXPECT_EQ(one.menu(), nullptr);
    EXPECT_EQ(one.singleButton()->helpText(), "Copy summary");

    HistoryCopyControl two(fixture.context,
                           {outputOf(OrvaneAction::translate, "tra"), outputOf(OrvaneAction::summarize, "sum")}, true);
    two.show();
    ASSERT_NE(two.menu(), nullptr);
    EXPECT_EQ(two.singleButton(), nullptr);
    QStringList entries;
    // The entries keep the order of the results passed in, here the translation first.
    for (QAction* action : two.menu()->actions()) {
        entries << action->text();
    }
    EXPECT_EQ(entries, QStringList({"Copy Translation", "Copy Summary"}));
    EXPECT_EQ(two.helpText(), "Copy result");
    ASSERT_NE(two.menuButton(), nullptr);
    EXPECT_EQ(spokenName(two.menuButton()), "Copy summary or translation");

    // Triggering the entry directly copies without opening the menu; `copiedAction` then tells
    // which of the results was taken, until the 0.7 s are over.
    two.menu()->actions().at(0)->trigger();
    EXPECT_EQ(fixture.pasteboard.contents, "tra");
    EXPECT_EQ(two.copiedAction(), OrvaneAction::translate);
    EXPECT_EQ(two.helpText(), "Copied");
    fixture.advance(0.75);
    EXPECT_EQ(two.copiedAction(), std::nullopt);
    EXPECT_EQ(two.helpText(), "Copy result");
}

TEST(HistoryCopyControl, AHiddenMenuFormCannotBeClicked)
{
    ViewContextFixture fixture;
    HistoryCopyControl control(
        fixture.context, {outputOf(OrvaneAction::summarize, "sum"), outputOf(OrvaneAction::translate, "tra")}, false);
    control.show();
    EXPECT_TRUE(control.testAttribute(Qt::WA_TransparentForMouseEvents));
    control.setShownWithoutFocus(true);
    // The attribute is read after pending events have run, so the change need not happen within
    // the call itself.
    runPendingEvents();
    EXPECT_FALSE(control.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(HistoryCopyControl, ItsMenuHoldsThePanelExpandedWhileOpen)
{
    ViewContextFixture fixture;
    // The control has no panel around it and is expected to use this default broker. It must start
    // unpinned, or the check after the click would prove nothing.
    const auto broker = TarrowPresentationPinningKey::defaultValue(); // outside any panel's services
    HistoryCopyControl control(
        fixture.context, {outputOf(OrvaneAction::summarize, "sum"), outputOf(OrvaneAction::translate, "tra")}, true);
    control.show();
    EXPECT_FALSE(broker->isPinned());
    click(control.menuButton());
    ASSERT_TRUE(control.menu()->isVisible());
    EXPECT_TRUE(broker->isPinned());
    control.menu()->close();
    // Allows the pin to end a little after the menu closes, not necessarily at the same moment.
    fixture.advance(0.5);
    EXPECT_FALSE(broker->isPinned());
}
