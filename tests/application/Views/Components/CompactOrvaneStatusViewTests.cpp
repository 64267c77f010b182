/*
 * Checks the small status of the compact slot: first the function that turns a reading into
 * content, label and count text, then the widget that follows an app model. The fixture runs an
 * `OrvaneAppModel` on a scripted generator and store. A test starts work with `copy`, feeds text
 * through the recorded generator call and lets `settle` deliver the queued events, then compares
 * the view's status with the number of calls the hosting context received.
 */
#include "Views/Components/CompactOrvaneStatusView.h"

#include "DesignSystem/Loading/ThinkingIndicator.h"
#include "DesignSystem/OrvaneRollingDigits.h"
#include "PaintCounter.h"
#include "ScriptedGenerator.h"
#include "ScriptedHistoryStore.h"
#include "Services/AppPreferencesStore.h"
#include "Services/OrvaneAppModel.h"
#include "TarrowSurface/TarrowHostedContext.h"
#include "../ViewContextFixture.h"
#include "fake/InMemoryUserDefaults.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Content = CompactOrvaneStatusModel::Content;
using Reading = CompactOrvaneStatusModel::Reading;

TEST(CompactOrvaneStatusModelTest, ChoosesContentAndLabel)
{
    struct Case {
        Reading reading;
        Content content;
        const char* label;
        const char* countText;
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The leading flag decides first: with it set the indicator shows even beside 3 history items,
    // and the action only picks the wording. Without it a remaining action is ignored, so the last
    // row, with an empty history, reads "Ready".
    const Case cases[] = {
        {{true, OrvaneAction::summarize, 0, 0}, Content::indicator, "Summarizing", ""},
        {{true, OrvaneAction::translate, 3, 0}, Content::indicator, "Translating", ""},
        {{true, std::nullopt, 0, 0}, Content::indicator, "Generating result", ""},
        {{false, std::nullopt, 1, 0}, Content::count, "1 item in history", "1"},
        {{false, std::nullopt, 2, 0}, Content::count, "2 items in history", "2"},
        {{false, std::nullopt, 500, 0}, Content::count, "500 items in history", "500"},
        {{false, std::nullopt, 1234, 0}, Content::count, "1234 items in history", "1,234"},
        {{false, OrvaneAction::translate, 0, 0}, Content::ready, "Ready", ""},
    };
    for (const Case& entry : cases) {
        const auto status = CompactOrvaneStatusModel::make(entry.reading, english);
        EXPECT_EQ(status.content, entry.content) << entry.label;
        EXPECT_EQ(status.accessibilityLabel, QString(entry.label));
        EXPECT_EQ(status.countText, QString(entry.countText));
    }
    // Grouping follows the locale passed in: 1234 becomes "1,234" in US English and "1.234" in
    // German, while the label in the table keeps the number ungrouped.
    EXPECT_EQ(CompactOrvaneStatusModel::make({false, std::nullopt, 1234, 0}, QLocale(QLocale::German, QLocale::Germany))
                  .countText,
              "1.234");
}

OrvaneGenerationMetadata summaryMetadata()
{
    return OrvaneGenerationMetadata{.providerIdentifier = "openRouter",
                                    .authMethodIdentifier = "apiKey",
                                    .modelIdentifier = "model-a",
                                    .promptVersion = 5};
}

class CompactOrvaneStatusViewTest : public testing::Test {
protected:
    // The callbacks do nothing and the date source returns one fixed moment, so the tests depend
    // only on the model and its scripted parts.
    CompactOrvaneStatusViewTest()
        : model(std::make_unique<OrvaneAppModel>(
            generator, store, OrvaneRequestFactory(preferences), views.clock, [] { return OrvaneInvocationMetadata{}; },
            [](const OrvaneRequest&) {}, [](const OrvaneRequest&, const OrvaneOutput&) {}, [](const OrvaneRequest&) {},
            [](const OrvaneHistoryItem&, const OrvaneOutput&) {}, [] { return Date{1'800'000'000}; }))
    {
        // Attached before a test builds its view, because a view created under `surface` reports
        // its changes through this context, where `activityCalls` counts them.
        hosted.attachTo(&surface);
        settle();
    }

    ~CompactOrvaneStatusViewTest() override
    {
        // Open generations are cancelled first and settled while the model still exists; the
        // second `settle` delivers whatever its destruction queued while the generator and store
        // are still there.
        for (const auto& call : generator.calls) {
            call->parent.cancel();
        }
        settle();
        model.reset();
        settle();
    }

    static void settle()
    {
        // Handling one event may queue the next, so the loop is run a fixed number of times
        // instead of once.
        for (int turn = 0; turn < 30; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    // Settles before returning, so that `generator.calls.back()` is the call started by this text
    // when the test goes on.
    void copy(std::string text)
    {
        model->processNew(std::move(text), CopyMetadata{}, summaryMetadata(),
                          OrvaneInvocationMetadata{.trigger = OrvaneTriggerSource::doubleCopy});
        settle();
    }

    // The order of declaration matters: `preferences` is built from `defaults`, and the
    // constructor builds `model` from `preferences`, `views`, `generator` and `store`, so all of
    // these must stay above it.
    InMemoryUserDefaults defaults;
    AppPreferencesStore preferences{defaults, [] { return OutputLanguagePreference::english; }};
    ViewContextFixture views;
    ScriptedGenerator generator;
    ScriptedHistoryStore store;
    std::unique_ptr<OrvaneAppModel> model;
    int activityCalls = 0;
    TarrowHostedContext hosted{[this] { ++activityCalls; }, [] { return nullptr; }};
    QWidget surface;
};

TEST_F(CompactOrvaneStatusViewTest, FollowsTheWorkAndTellsTheSurfaceOncePerChange)
{
    CompactOrvaneStatusView view(*model, views.context, &surface);
    EXPECT_EQ(view.size(), QSize(20, 20));
    EXPECT_EQ(view.sizeHint(), QSize(20, 20)) << "what the compact slot measures";
    EXPECT_EQ(view.status().content, Content::ready);
    EXPECT_EQ(view.accessibleName(), "Ready");
    EXPECT_EQ(activityCalls, 0) << "nothing at first show";

    copy("first text");
    EXPECT_EQ(view.status().content, Content::indicator);
    EXPECT_FALSE(view.indicator()->isHidden());
    EXPECT_EQ(view.indicator()->accessibleName(), "Summarizing");
    EXPECT_EQ(activityCalls, 1) << "several changes in one turn are one call";

    // Text and end are delivered in the same `settle`, so going from indicator to count adds one
    // call, from 1 to 2.
    generator.calls.back()->send("Short");
    generator.calls.back()->finish();
    settle();
    EXPECT_EQ(view.status().content, Content::count);
    EXPECT_EQ(view.count()->text(), "1");
    EXPECT_TRUE(view.indicator()->isHidden());
    EXPECT_EQ(view.accessibleName(), "1 item in history");
    EXPECT_EQ(activityCalls, 2);

    // Assigning an equal history is not a change to pass on, so the number of calls has to stay at
    // 2.
    model->history = model->history(); // no new revision
    settle();
    EXPECT_EQ(activityCalls, 2);
}

TEST_F(CompactOrvaneStatusViewTest, PreparingShowsTheIndicatorBeforeAnyItem)
{
    CompactOrvaneStatusView view(*model, views.context, &surface);
    // No generator call exists yet; the indicator and its wording come from the announced action
    // alone.
    model->beginPreparing(OrvaneAction::translate);
    settle();
    EXPECT_EQ(view.status().content, Content::indicator);
    EXPECT_EQ(view.accessibleName(), "Translating");
    EXPECT_EQ(activityCalls, 1);
}

TEST_F(CompactOrvaneStatusViewTest, StreamedTextRepaintsNothingWhileTheStatusStaysTheSame)
{
    CompactOrvaneStatusView view(*model, views.context, &surface);
    // The surface has to be visible, or nothing would be painted at all and a count of zero would
    // prove nothing.
    surface.resize(40, 40);
    surface.show();
    copy("first text");
    ASSERT_FALSE(view.indicator()->isHidden());
    // Installed after `copy` has settled, so the paints that made the indicator appear are not
    // counted.
    PaintCounter indicatorPaints;
    view.indicator()->installEventFilter(&indicatorPaints);

    // The manual clock stands still: the indicator gets no frame of its own.
    generator.calls.back()->send("Some streamed text");
    settle();
    // Shows that the text did reach the model; otherwise zero paints could simply mean that
    // nothing had arrived.
    const auto& state = model->generationStates().begin()->second.value;
    ASSERT_EQ(std::get<OrvaneGenerationState::Processing>(state).partialText, "Some streamed text");
    EXPECT_EQ(indicatorPaints.paints, 0);

    // The counterpart to the zero above: with a real change of status, the same way of counting
    // must see paints.
    PaintCounter viewPaints;
    view.installEventFilter(&viewPaints);
    generator.calls.back()->finish();
    settle();
    EXPECT_EQ(view.status().content, Content::count);
    EXPECT_GT(viewPaints.paints, 0) << "a changed status is painted";
}

TEST_F(CompactOrvaneStatusViewTest, OutsideASurfaceChangesCallNothing)
{
    // Built without a parent, the view follows the work as before but has no hosting context above
    // it to call.
    CompactOrvaneStatusView view(*model, views.context);
    copy("text");
    EXPECT_EQ(view.status().content, Content::indicator);
    EXPECT_EQ(activityCalls, 0);
}

} // namespace
