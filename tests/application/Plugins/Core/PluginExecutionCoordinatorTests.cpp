/*
 * Checks the coordinator that lets a plug-in save a result once unless a repeat is allowed.
 * perform refuses a result that is being saved or already has been; otherwise it reports the
 * invocation, runs the plug-in and, on success, adds an ID to the list in the user defaults. A
 * failed or cancelled run adds nothing. The tests make their own coordinator over the fixture's
 * defaults, so a stored list must be set before that. Saves that have to overlap other steps are
 * started as coroutines and driven by the event loop.
 */
#include "FakePlugin.h"
#include "Plugins/Core/OrvanePluginError.h"
#include "Plugins/Core/PluginExecutionCoordinator.h"
#include "fake/InMemoryUserDefaults.h"
#include "RunTask.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// One call of the coordinator's callback. The default comparison lets a test check the whole list
// of calls at once.
struct Invocation {
    OrvanePluginID plugin;
    OrvanePluginInvocationSource source;
    bool operator==(const Invocation&) const = default;
};

class PluginExecutionCoordinatorTest : public ::testing::Test {
protected:
    InMemoryUserDefaults defaults;
    std::vector<Invocation> invocations;
    FakePlugin notion{OrvanePluginID::notion, "Notion"};

    // The callback keeps a pointer to the fixture, so the coordinator must not outlive it; the
    // tests hold it in a local variable.
    std::unique_ptr<PluginExecutionCoordinator> makeCoordinator()
    {
        return std::make_unique<PluginExecutionCoordinator>(
            defaults, [this](OrvanePluginID plugin, OrvanePluginInvocationSource source) {
                invocations.push_back({plugin, source});
            });
    }

    // Starts a save and runs the loop until it waits in the plug-in or has ended.
    static QCoro::Task<> started(PluginExecutionCoordinator& coordinator, OrvanePlugin& plugin,
                                 OrvanePluginExecution execution, bool allowRepeat, std::exception_ptr* error)
    {
        // A failure is kept in *error instead of leaving the coroutine, so the test decides when
        // to look at it; a null pointer after the end means success. The coordinator, the plug-in
        // and error are not copied and have to outlive the task, while the execution is taken by
        // value.
        try {
            co_await coordinator.perform(plugin, std::move(execution), allowRepeat,
                                         OrvanePluginInvocationSource::manual, CancellationToken());
        } catch (...) {
            *error = std::current_exception();
        }
    }

    // Turns a DescribedError into its text. Any other exception passes through and fails the test.
    static std::string descriptionOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const DescribedError& error) {
            return error.description();
        }
        // A text that no expected message equals, so a save that should have been refused but ran
        // shows up as a mismatch.
        return "(nothing thrown)";
    }

    // A missing list reads as an empty one, so tests can compare it without asking first whether
    // anything was stored.
    std::vector<std::string> storedIDs() const
    {
        return defaults.stringArrayValue(PluginExecutionCoordinator::completedExecutionIDsKey)
            .value_or(std::vector<std::string>{});
    }
};

TEST_F(PluginExecutionCoordinatorTest, AnExecutionIDNamesThePluginTheItemTheActionAndTheWholeMilliseconds)
{
    // Written in lower case here and in upper case in the expected IDs: the spelling of the parsed
    // text does not reach the ID.
    const auto uuid = *Uuid::parse("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    // The time is rounded to the nearest millisecond, not cut off: 0.0004 s is 0.4 ms and gives 0,
    // -0.0006 s is -0.6 ms and gives -1. A half goes away from zero, so 2.5 ms gives 3 and not the
    // even 2. Stored IDs depend on this, so another rounding would make finished saves look new.
    const struct {
        OrvanePluginID plugin;
        OrvaneAction action;
        double generatedAt;
        const char* expected;
    } cases[] = {
        {OrvanePluginID::notion, OrvaneAction::translate, 0.25,
         "notion:3F2504E0-4F89-11D3-9A0C-0305E82C3301:translate:250"},
        {OrvanePluginID::obsidian, OrvaneAction::summarize, 0.0004,
         "obsidian:3F2504E0-4F89-11D3-9A0C-0305E82C3301:summarize:0"},
        {OrvanePluginID::notion, OrvaneAction::summarize, -0.0006,
         "notion:3F2504E0-4F89-11D3-9A0C-0305E82C3301:summarize:-1"},
        {OrvanePluginID::notion, OrvaneAction::summarize, 0.0025,
         "notion:3F2504E0-4F89-11D3-9A0C-0305E82C3301:summarize:3"},
        {OrvanePluginID::notion, OrvaneAction::summarize, 1'765'000'000.1234,
         "notion:3F2504E0-4F89-11D3-9A0C-0305E82C3301:summarize:1765000000123"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(PluginExecutionCoordinator::executionID(
                      testCase.plugin, makeExecution("text", testCase.generatedAt, testCase.action, uuid)),
                  testCase.expected);
    }
}

TEST_F(PluginExecutionCoordinatorTest, ASecondSaveOfAPairWhileTheFirstRunsIsRefusedEvenAsARepeat)
{
    auto coordinator = makeCoordinator();
    // The hold keeps the first save running while the second one is tried.
    notion.holdsSaves = true;
    const auto execution = makeExecution("answer");
    int announcements = 0;
    auto subscription = coordinator->observeWillChange([&] { ++announcements; });

    std::exception_ptr firstError;
    auto first = started(*coordinator, notion, execution, false, &firstError);
    // Lets the save get as far as its wait in the plug-in.
    QCoreApplication::processEvents();
    ASSERT_EQ(notion.calls.size(), 1u);
    EXPECT_EQ(coordinator->state(OrvanePluginID::notion, execution), OrvanePluginExecutionState::inProgress);
    // The start of a save is announced once; the second announcement, counted further down,
    // belongs to its end.
    EXPECT_EQ(announcements, 1);

    // Allowing a repeat lifts the refusal of a finished save, not that of a running one. Coming
    // from another source makes no difference either.
    for (const bool allowRepeat : {false, true}) {
        EXPECT_EQ(descriptionOf([&] {
                      runTask(coordinator->perform(notion, execution, allowRepeat,
                                                   OrvanePluginInvocationSource::automatic, CancellationToken()));
                  }),
                  "A save to Notion is already in progress.");
    }
    // The two refused tries were automatic, and neither is in the list: a refused save does not
    // reach the callback.
    EXPECT_EQ(invocations, (std::vector<Invocation>{{OrvanePluginID::notion, OrvanePluginInvocationSource::manual}}));

    // The end is announced with the pair already recorded as finished.
    bool completedWhenEndAnnounced = false;
    auto endSubscription = coordinator->observeWillChange([&] {
        // Read inside the announcement, because a check after the save has ended could not tell
        // which came first. This observer is added after the start, so it hears the end alone.
        completedWhenEndAnnounced = coordinator->completedExecutionIDs().contains(
            PluginExecutionCoordinator::executionID(OrvanePluginID::notion, execution));
    });
    // Ends the wait in the plug-in; waitFor then runs the event loop until the coroutine is done.
    notion.resumeNext();
    QCoro::waitFor(std::move(first));
    EXPECT_FALSE(firstError);
    EXPECT_TRUE(completedWhenEndAnnounced);
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(coordinator->state(OrvanePluginID::notion, execution), OrvanePluginExecutionState::completed);
    EXPECT_EQ(storedIDs(),
              std::vector<std::string>{PluginExecutionCoordinator::executionID(OrvanePluginID::notion, execution)});
}

TEST_F(PluginExecutionCoordinatorTest, AFinishedSaveRepeatsOnlyWhenAllowedAndKeepsItsPlaceInTheList)
{
    auto coordinator = makeCoordinator();
    const auto execution = makeExecution("answer");
    // 99.5 seconds later than the first, which makes it another result with an ID of its own.
    const auto other = makeExecution("other", 1'700'000'100.0);
    runTask(coordinator->perform(notion, execution, false, OrvanePluginInvocationSource::manual, CancellationToken()));
    runTask(coordinator->perform(notion, other, false, OrvanePluginInvocationSource::automatic, CancellationToken()));
    // Counted after both IDs have been stored, so any further write would come from the refused
    // save or the repeat.
    const auto writesBefore = defaults.writes().size();

    EXPECT_EQ(descriptionOf([&] {
                  runTask(coordinator->perform(notion, execution, false, OrvanePluginInvocationSource::manual,
                                               CancellationToken()));
              }),
              "This result has already been saved to Notion.");
    // The repeat runs the plug-in and is reported again, but its ID is already in the list, so
    // nothing is written.
    runTask(coordinator->perform(notion, execution, true, OrvanePluginInvocationSource::manual, CancellationToken()));

    EXPECT_EQ(notion.saved, (std::vector<std::string>{"answer", "other", "answer"}));
    // Four saves were asked for and three reported; the refused one is missing.
    EXPECT_EQ(invocations.size(), 3u);
    EXPECT_EQ(defaults.writes().size(), writesBefore);
    // The list is cut from the front, so keeping its place means that a repeat does not make an ID
    // count as newer.
    EXPECT_EQ(storedIDs().front(), PluginExecutionCoordinator::executionID(OrvanePluginID::notion, execution));

    // The summary and the translation of one item are separate pairs.
    EXPECT_EQ(
        coordinator->state(OrvanePluginID::notion, makeExecution("answer", 1'700'000'000.5, OrvaneAction::translate)),
        OrvanePluginExecutionState::available);
    // The plug-in is part of the ID, so a result saved to Notion can still be saved to Obsidian.
    EXPECT_EQ(coordinator->state(OrvanePluginID::obsidian, execution), OrvanePluginExecutionState::available);
}

TEST_F(PluginExecutionCoordinatorTest, AFailedOrCancelledSaveLeavesThePairAsItWas)
{
    auto coordinator = makeCoordinator();
    const auto execution = makeExecution("answer");
    notion.failure = "Disk full.";
    EXPECT_EQ(descriptionOf([&] {
                  runTask(coordinator->perform(notion, execution, false, OrvanePluginInvocationSource::manual,
                                               CancellationToken()));
              }),
              "Disk full.");
    EXPECT_EQ(coordinator->state(OrvanePluginID::notion, execution), OrvanePluginExecutionState::available);
    // The callback is told of a save that starts, not of its success, so the failed one counts.
    EXPECT_EQ(invocations.size(), 1u);

    notion.failure.reset();
    notion.holdsSaves = true;
    // The coroutine gets a copy of this token, and cancelling the original reaches the copy.
    CancellationToken token;
    std::exception_ptr error;
    // Everything is passed as a parameter because parameters live on in the coroutine. The lambda
    // itself is a temporary that is gone after this statement, so anything it captured would be
    // dangling when the coroutine resumes.
    auto cancelled = [](PluginExecutionCoordinator& coordinator, FakePlugin& plugin, OrvanePluginExecution execution,
                        CancellationToken token, std::exception_ptr* error) -> QCoro::Task<> {
        try {
            co_await coordinator.perform(plugin, std::move(execution), false, OrvanePluginInvocationSource::manual,
                                         std::move(token));
        } catch (...) {
            *error = std::current_exception();
        }
    }(*coordinator, notion, execution, token, &error);
    // Without this turn the cancellation could come before the save waits in the plug-in, and the
    // test is about stopping a running save.
    QCoreApplication::processEvents();
    token.cancel();
    QCoro::waitFor(std::move(cancelled));
    // Cancellation reaches the caller as an error of its own type, so it can be told from a failed
    // save.
    EXPECT_THROW(std::rethrow_exception(error), CancellationError);
    EXPECT_EQ(coordinator->state(OrvanePluginID::notion, execution), OrvanePluginExecutionState::available);
    // Neither the failed nor the cancelled save has stored an ID, which is why the next one runs
    // without allowing a repeat.
    EXPECT_TRUE(storedIDs().empty());

    notion.holdsSaves = false;
    runTask(coordinator->perform(notion, execution, false, OrvanePluginInvocationSource::manual, CancellationToken()));
    notion.failure = "Disk full.";
    EXPECT_ANY_THROW(runTask(
        coordinator->perform(notion, execution, true, OrvanePluginInvocationSource::manual, CancellationToken())));
    // A failed repeat puts the result back to completed, not to available, because the earlier
    // save still counts.
    EXPECT_EQ(coordinator->state(OrvanePluginID::notion, execution), OrvanePluginExecutionState::completed);
}

TEST_F(PluginExecutionCoordinatorTest, TheStoredListKeepsTheNewestThousandAndIsCutOnlyAtTheNextFinishedSave)
{
    // Makes the IDs "old:0" to "old:count-1" with the oldest first, the order in which the
    // coordinator stores them.
    const auto storedList = [](int count) {
        UserDefaultsValue::Array ids;
        for (int index = 0; index < count; ++index) {
            ids.push_back(UserDefaultsValue{"old:" + std::to_string(index)});
        }
        return UserDefaultsValue{std::move(ids)};
    };
    // 1000 is a list that is exactly full; 1005 is one already over the limit when it is read.
    for (const int storedCount : {1000, 1005}) {
        // Replaces the list left by the pass before, and does so before the new coordinator reads
        // it.
        defaults.set(PluginExecutionCoordinator::completedExecutionIDsKey, storedList(storedCount));
        auto coordinator = makeCoordinator();
        // Reading does not shorten the list: all 1005 IDs still count as completed until a save
        // finishes.
        EXPECT_EQ(coordinator->completedExecutionIDs().size(), static_cast<std::size_t>(storedCount));
        EXPECT_TRUE(coordinator->completedExecutionIDs().contains("old:0"));

        const auto execution = makeExecution("new", 1'700'000'000.0 + storedCount);
        runTask(
            coordinator->perform(notion, execution, false, OrvanePluginInvocationSource::manual, CancellationToken()));
        const auto stored = storedIDs();
        ASSERT_EQ(stored.size(), 1000u) << storedCount;
        // With 1000 stored, the new ID makes 1001, one is dropped and the list starts at "old:1"
        // (1000 - 999). With 1005 it makes 1006, six are dropped and it starts at "old:6".
        EXPECT_EQ(stored.front(), "old:" + std::to_string(storedCount - 999));
        EXPECT_EQ(stored.back(), PluginExecutionCoordinator::executionID(OrvanePluginID::notion, execution));
        // The IDs in memory are cut together with the stored list, so a dropped result no longer
        // counts as completed even before a restart.
        EXPECT_FALSE(coordinator->completedExecutionIDs().contains("old:0"));
    }

    // Anything but an array of texts reads as no list.
    defaults.set(PluginExecutionCoordinator::completedExecutionIDsKey,
                 UserDefaultsValue{UserDefaultsValue::Array{UserDefaultsValue{"a"}, UserDefaultsValue{1.0}}});
    // One number among the texts discards the whole list, the valid "a" included.
    EXPECT_TRUE(makeCoordinator()->completedExecutionIDs().empty());
}

} // namespace
