/*
 * Checks which of skeleton, output or failure the detail view shows for an output phase, and when
 * moving between them fades. The presentation test turns phases into text directly. Most view
 * tests start with a fresh context and a set of inputs, hand over new ones through setInputs and
 * run the pending events before reading the content. The reduced-motion setting is shared by the
 * whole process, so the test that changes it has to put it back.
 */
#include "Views/Result/OrvaneDetailView.h"
#include "Views/Result/OrvaneOutputPresentation.h"
#include "Views/Result/OrvanePreparingDetailView.h"

#include "../ViewContextFixture.h"
#include "../ViewInput.h"
#include "../ViewsTestRecords.h"
#include "Views/Components/OrvaneActionTabs.h"
#include "Views/Result/OrvaneOutputView.h"
#include "Views/Result/TranslationOriginalDisclosure.h"
#include "TarrowAnimation/TarrowMotionPreference.h"

#include <QAccessibleInterface>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// The first member of Processing stays value-initialised; only the partial text differs between
// the tests.
OrvaneOutputPhase processingPhase(std::string partial)
{
    return {OrvaneOutputPhase::Processing{{}, std::move(partial)}};
}

} // namespace

TEST(OrvaneOutputPresentation, ShowsTextOnlyOnceSomethingVisibleArrived)
{
    const OrvaneOutput output = outputOf(OrvaneAction::summarize, "Done.");
    struct Row {
        OrvaneOutputPhase phase;
        std::optional<OrvaneOutputPresentation> presentation;
        bool waiting;
    };
    // Whitespace alone counts as nothing arrived, and that includes the line separator U+2028.
    // Once a visible character is there, the text is kept whole: "  \n Hello" keeps its leading
    // blanks. Failure is the one row that has neither text nor a wait, so a missing presentation
    // alone does not mean waiting.
    const std::vector<Row> rows{
        {{OrvaneOutputPhase::Result{output}}, OrvaneOutputPresentation{"Done.", output, false}, false},
        {processingPhase("  \n Hello"), OrvaneOutputPresentation{"  \n Hello", std::nullopt, true}, false},
        {processingPhase(" \n\t\u2028 "), std::nullopt, true},
        {processingPhase(""), std::nullopt, true},
        {{OrvaneOutputPhase::Failure{"Busy.", {}}}, std::nullopt, false},
        {{OrvaneOutputPhase::Idle{}}, std::nullopt, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(OrvaneOutputPresentation::of(row.phase), row.presentation);
        EXPECT_EQ(OrvaneOutputPresentation::isWaitingForFirstToken(row.phase), row.waiting);
    }
}

TEST(OrvaneDetailView, FollowsThePhaseFromSkeletonToTextAndAddsTheOriginalUnderATranslation)
{
    ViewContextFixture fixture;
    const OrvaneHistoryItem item = itemOf("Der Originaltext.");
    std::vector<OrvaneAction> selected;
    // The phase map is empty, so the selected action has no phase at all, and the view must treat
    // that like waiting. The callback holds selected by reference, which is why the vector is
    // declared before the view.
    OrvaneDetailView view(fixture.context, {item, OrvaneAction::translate, {}, 15},
                          [&selected](OrvaneAction action) { selected.push_back(action); }, {});
    view.resize(400, 400);
    view.show();
    EXPECT_EQ(view.content(), OrvaneDetailView::Content::skeleton);

    view.setInputs({item, OrvaneAction::translate, {{OrvaneAction::translate, processingPhase("The orig")}}, 15});
    runPendingEvents();
    ASSERT_EQ(view.content(), OrvaneDetailView::Content::output);
    // Kept to compare addresses later: finishing must reuse this view instead of building another.
    OrvaneOutputView* streaming = view.outputView();
    // Unfinished text offers neither a copy button nor the original.
    EXPECT_EQ(streaming->copyButton(), nullptr);
    EXPECT_EQ(findView<TranslationOriginalDisclosure>(&view), nullptr);

    const OrvaneOutput output = outputOf(OrvaneAction::translate, "The original text.");
    view.setInputs(
        {item, OrvaneAction::translate, {{OrvaneAction::translate, {OrvaneOutputPhase::Result{output}}}}, 15});
    runPendingEvents();
    EXPECT_EQ(view.outputView(), streaming); // the same view, now finished
    EXPECT_NE(streaming->copyButton(), nullptr);
    auto* disclosure = findView<TranslationOriginalDisclosure>(&view);
    ASSERT_NE(disclosure, nullptr);
    EXPECT_EQ(disclosure->textView()->toPlainText(), "Der Originaltext.");

    click(view.tabs()->tab(OrvaneAction::summarize));
    EXPECT_EQ(selected, std::vector{OrvaneAction::summarize});
    // The click only recorded an action, so the test passes the new selection in itself. The map
    // still holds just the translation; summarize has no entry, which brings back the skeleton and
    // removes the original.
    view.setInputs(
        {item, OrvaneAction::summarize, {{OrvaneAction::translate, {OrvaneOutputPhase::Result{output}}}}, 15});
    runPendingEvents();
    EXPECT_EQ(view.content(), OrvaneDetailView::Content::skeleton);
    EXPECT_EQ(findView<TranslationOriginalDisclosure>(&view), nullptr);
}

TEST(OrvaneDetailView, AFailureShowsItsMessageAndTryAgainRetriesOnce)
{
    ViewContextFixture fixture;
    int retries = 0;
    // The message carries markup on purpose: it must reach the screen as literal characters.
    OrvaneDetailView view(fixture.context,
                          {itemOf("source"),
                           OrvaneAction::summarize,
                           {{OrvaneAction::summarize, {OrvaneOutputPhase::Failure{"<b>Rate limited</b>", {}}}}},
                           15},
                          {}, [&retries] { ++retries; });
    view.resize(400, 400);
    view.show();
    ASSERT_EQ(view.content(), OrvaneDetailView::Content::failure);
    QStringList texts;
    // The search covers all descendants. Labels without text are skipped, so the list below
    // compares only what a reader sees, in child order.
    for (QLabel* label : view.resultArea()->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_EQ(texts, QStringList({"<b>Rate limited</b>", "The original copied text is still available."}));
    // Found by its object name, so the name is part of what this test relies on.
    auto* retry = view.resultArea()->findChild<QPushButton*>("tryAgain");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), "Try again");
    retry->click();
    EXPECT_EQ(retries, 1);
}

TEST(OrvanePreparingDetailView, LocksTheTabsOnThePreparedAction)
{
    ViewContextFixture fixture;
    OrvanePreparingDetailView view(fixture.context, OrvaneAction::translate);
    view.show();
    const auto value = [&view](OrvaneAction action) {
        // Reads the value that assistive technology gets, not the tab's visible label.
        return QAccessible::queryAccessibleInterface(view.tabs()->tab(action))->text(QAccessible::Value);
    };
    EXPECT_EQ(value(OrvaneAction::translate), "Selected, preparing");
    EXPECT_EQ(value(OrvaneAction::summarize), "Not generated");
    EXPECT_FALSE(view.tabs()->tab(OrvaneAction::summarize)->isEnabled());
}

TEST(OrvaneDetailView, CrossFadesOnlyWhenTheWaitForTextEndsAndNeverWithReducedMotion)
{
    ViewContextFixture fixture;
    const OrvaneHistoryItem item = itemOf("source");
    const OrvaneOutputPhase failed{OrvaneOutputPhase::Failure{"Failed.", {}}};
    const OrvaneOutputPhase finished{OrvaneOutputPhase::Result{outputOf(OrvaneAction::summarize, "Done.")}};
    for (const bool reduceMotion : {false, true}) {
        // Set before the view is built, so each pass runs from start to end under one setting.
        TarrowMotionPreference::shared().setReduceMotion(reduceMotion);
        OrvaneDetailView view(fixture.context, {item, OrvaneAction::summarize, {}, 15}, {}, {});
        view.resize(400, 400);
        view.show();
        view.setInputs(
            {item, OrvaneAction::summarize, {{OrvaneAction::summarize, processingPhase("First words")}}, 15});
        runPendingEvents();
        // The phase goes from waiting to having text, the one change here that may fade, and only
        // in the pass with motion allowed.
        EXPECT_EQ(view.isFading(), !reduceMotion) << "skeleton to text";
        // Moves the fixture's time on by 0.3 seconds, by which point a fade must be over;
        // otherwise the next checks could see its remains.
        fixture.advance(0.3);
        EXPECT_FALSE(view.isFading());

        // Text to a failure: neither waits, so the swap is immediate.
        view.setInputs({item, OrvaneAction::summarize, {{OrvaneAction::summarize, failed}}, 15});
        runPendingEvents();
        EXPECT_EQ(view.content(), OrvaneDetailView::Content::failure);
        EXPECT_FALSE(view.isFading());
        // Failure to finished text is no end of a wait either, so it must not fade even with
        // motion allowed.
        view.setInputs({item, OrvaneAction::summarize, {{OrvaneAction::summarize, finished}}, 15});
        runPendingEvents();
        EXPECT_FALSE(view.isFading());
    }
    // Without this, later tests in the same process would run with reduced motion. The loop uses
    // EXPECT checks, which do not return early, so a failed one still gets here.
    TarrowMotionPreference::shared().setReduceMotion(false);
}
