/*
 * Feeds a pair of action tabs with selection, phases and a preparing action, then reads back what
 * each tab says, shows and repaints. Inputs flow one way: a press only calls the owner's callback,
 * and the tabs change when new inputs are set. Posted events are run after new inputs, so that the
 * widgets have settled before they are read or clicked. The last test covers the spinner the tabs
 * use, on a clock that the fixture advances by hand.
 */
#include "Views/Components/OrvaneActionTabs.h"

#include "../ViewContextFixture.h"
#include "../ViewInput.h"
#include "../ViewsTestRecords.h"
#include "DesignSystem/Loading/OrvaneSpinner.h"

#include <QAccessibleInterface>
#include "../ViewInput.h"

#include <gtest/gtest.h>

namespace {

// One sample of each phase. The partial text, the result and the failure message never appear in
// the expected values, since a tab reports only the kind of phase.
const OrvaneOutputPhase processing{OrvaneOutputPhase::Processing{{}, "partial"}};
const OrvaneOutputPhase result{OrvaneOutputPhase::Result{outputOf(OrvaneAction::translate, "done")}};
const OrvaneOutputPhase failure{OrvaneOutputPhase::Failure{"The model is busy.", {}}};
const OrvaneOutputPhase idle{OrvaneOutputPhase::Idle{}};

// What one tab tells a screen reader, together with whether its spinner shows, gathered in one
// value so that a row can be compared field by field.
struct Tab {
    QString name;
    QString value;
    bool selected;
    bool spins;
};

Tab tabOf(const OrvaneActionTabs& tabs, OrvaneAction action)
{
    QWidget* widget = tabs.tab(action);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(widget);
    const auto* spinner = findView<OrvaneSpinner>(widget);
    // Visibility is asked relative to the tab, so the answer depends on the spinner's own state
    // and not on whether the window is on screen.
    return {spoken->text(QAccessible::Name), spoken->text(QAccessible::Value), bool(spoken->state().selected),
            spinner->isVisibleTo(widget)};
}

} // namespace

// Each row: the translate tab's phase (absent: not in the map), whether it is being prepared,
// whether it is selected; what its tab then says and shows.
struct TabCase {
    std::optional<OrvaneOutputPhase> phase;
    bool preparing;
    bool selected;
    const char* value;
    bool spins;
};

TEST(OrvaneActionTabs, EachTabSaysAndShowsItsActionsState)
{
    // Preparing outranks the phase: the last two rows hold a result and a failure, yet both say
    // preparing and spin. A missing phase and an idle one read the same.
    const std::vector<TabCase> rows{
        {std::nullopt, false, false, "Not generated", false},
        {idle, false, true, "Selected, not generated", false},
        {processing, false, false, "Generating", true},
        {processing, false, true, "Selected, generating", true},
        {result, false, false, "Ready", false},
        {result, false, true, "Selected, ready", false},
        {failure, false, false, "Failed", false},
        {failure, false, true, "Selected, failed", false},
        {result, true, false, "Preparing", true},
        {failure, true, true, "Selected, preparing", true},
    };
    ViewContextFixture fixture;
    // One widget serves all rows, so each row must also undo the one before it, such as the
    // spinner left by a generating row.
    OrvaneActionTabs tabs(fixture.context, {}, {});
    tabs.resize(300, 28);
    tabs.show();
    for (const TabCase& row : rows) {
        OrvaneActionTabs::Inputs inputs;
        // The other action takes the selection when the row says unselected, so exactly one tab is
        // selected in each row.
        inputs.selection = row.selected ? OrvaneAction::translate : OrvaneAction::summarize;
        // Without a phase the map gets no entry at all, which is a different input from an entry
        // holding idle.
        if (row.phase) {
            inputs.phases[OrvaneAction::translate] = *row.phase;
        }
        if (row.preparing) {
            inputs.preparingAction = OrvaneAction::translate;
        }
        tabs.setInputs(inputs);
        runPendingEvents();
        const Tab tab = tabOf(tabs, OrvaneAction::translate);
        EXPECT_EQ(tab.name, "Translation");
        EXPECT_EQ(tab.value, row.value);
        EXPECT_EQ(tab.selected, row.selected) << row.value;
        EXPECT_EQ(tab.spins, row.spins) << row.value;
    }
    EXPECT_EQ(tabOf(tabs, OrvaneAction::summarize).name, "Summary");
}

TEST(OrvaneActionTabs, StreamedTextRepaintsNoTabUntilATabsStateChanges)
{
    // Counts paint events as an event filter. It returns false so that the event still reaches the
    // tab, which then paints as usual.
    struct PaintCount final : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
        int paints = 0;
    };
    ViewContextFixture fixture;
    // Builds inputs that differ only in the streamed text; selection and phase kind stay the same,
    // so nothing a tab shows has changed.
    const auto streaming = [](const std::string& text) {
        return OrvaneActionTabs::Inputs{
            .selection = OrvaneAction::summarize,
            .phases = {{OrvaneAction::summarize, OrvaneOutputPhase{OrvaneOutputPhase::Processing{{}, text}}}}};
    };
    OrvaneActionTabs tabs(fixture.context, streaming("A"), {});
    tabs.resize(300, 28);
    tabs.show();
    // Lets the first paints happen before the counters are installed; otherwise they would be
    // counted as repaints.
    runPendingEvents();
    PaintCount summary;
    PaintCount translation;
    tabs.tab(OrvaneAction::summarize)->installEventFilter(&summary);
    tabs.tab(OrvaneAction::translate)->installEventFilter(&translation);
    for (const std::string text : {"A longer", "A longer text"}) {
        tabs.setInputs(streaming(text));
        // Run inside the loop so that a repaint requested by one text is delivered and counted
        // before the next text arrives.
        runPendingEvents();
    }
    EXPECT_EQ(summary.paints, 0);
    EXPECT_EQ(translation.paints, 0);

    // The same counter must now rise, which proves that the zeros above came from skipped repaints
    // and not from a filter that sees nothing.
    tabs.setInputs({.selection = OrvaneAction::summarize, .phases = {{OrvaneAction::summarize, result}}});
    runPendingEvents();
    EXPECT_GT(summary.paints, 0) << "the finished tab loses its spinner";
    EXPECT_EQ(tabOf(tabs, OrvaneAction::summarize).value, "Selected, ready");
}

TEST(OrvaneActionTabs, PressesReachTheOwnerOnlyWhenSelectionIsAllowed)
{
    ViewContextFixture fixture;
    std::vector<OrvaneAction> pressed;
    OrvaneActionTabs tabs(fixture.context, {.selection = OrvaneAction::summarize},
                          [&pressed](OrvaneAction action) { pressed.push_back(action); });
    tabs.resize(300, 28);
    tabs.show();
    // Pressing the tab that is already selected is reported too; the owner decides what a repeated
    // press means.
    click(tabs.tab(OrvaneAction::summarize));
    click(tabs.tab(OrvaneAction::translate));
    EXPECT_EQ(pressed, (std::vector{OrvaneAction::summarize, OrvaneAction::translate}));
    EXPECT_EQ(tabs.inputs().selection, OrvaneAction::summarize); // the owner re-renders it

    // With selection off, neither a click nor the space key may add a press, so the count stays at
    // the two from before.
    tabs.setInputs(
        {.selection = OrvaneAction::translate, .preparingAction = OrvaneAction::translate, .allowsSelection = false});
    runPendingEvents();
    click(tabs.tab(OrvaneAction::summarize));
    pressKey(tabs.tab(OrvaneAction::summarize), Qt::Key_Space);
    EXPECT_EQ(pressed.size(), 2u);
}

TEST(OrvaneSpinner, TurnsWithTheFrameClockAndOnlyWhileShown)
{
    // Only the fraction of the second matters: 1000.0 gives spoke 0, and 1000.5 is half a turn, so
    // one turn takes one second.
    EXPECT_EQ(OrvaneSpinner::leadingSpoke(1000.0), 0);
    EXPECT_EQ(OrvaneSpinner::leadingSpoke(1000.5), OrvaneSpinner::spokeCount / 2);
    struct PaintCount final : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
        int paints = 0;
    };
    ViewContextFixture fixture;
    OrvaneSpinner spinner(fixture.context.frameClock, 9);
    EXPECT_EQ(spinner.size(), QSize(9, 9));
    spinner.show();
    runPendingEvents();
    // The tick count read next is a starting value, so it must be taken after the spinner has
    // appeared and begun to turn.
    EXPECT_TRUE(spinner.isAnimating());
    // The frame clock wakes when a spoke takes the lead, not every frame: one paint a spoke.
    const auto ticksBefore = fixture.frameClock.tickCount();
    PaintCount paints;
    spinner.installEventFilter(&paints);
    // One second is one full turn, so each spoke leads once and causes one tick and one paint.
    fixture.advance(1);
    EXPECT_EQ(paints.paints, OrvaneSpinner::spokeCount);
    EXPECT_EQ(fixture.frameClock.tickCount() - ticksBefore, std::uint64_t(OrvaneSpinner::spokeCount));
    spinner.hide();
    runPendingEvents();
    EXPECT_FALSE(spinner.isAnimating());
    // A hidden spinner must let go of the shared clock entirely: no ticking, and no sleeper left
    // waiting to wake it.
    EXPECT_FALSE(fixture.frameClock.isTicking());
    EXPECT_EQ(fixture.clock.sleeperCount(), 0u);
}
