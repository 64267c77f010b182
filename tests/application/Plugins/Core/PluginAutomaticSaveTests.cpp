/*
 * Runs automatic saving with two fake plug-ins that share one execution coordinator. enqueue
 * offers a result to the lane of each plug-in that has automatic saving on; a lane runs its saves
 * one after another through the execution coordinator, and failures come out through
 * failureMessage. The work goes on in the event loop, so the tests take turns between enqueueing,
 * ending held saves and running posted work.
 */
#include "FakePlugin.h"
#include "fake/InMemoryUserDefaults.h"
#include "Plugins/Core/PluginAutomaticSaveCoordinator.h"
#include "Plugins/Core/PluginExecutionCoordinator.h"
#include "RunTask.h"
#include "WaitUntil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Takes several turns because a step that ends in one turn may post the next. It does not wait for
// a held save, which stays held until the test resumes it.
void runPostedWork()
{
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
    }
}

// The order of the members matters. The save coordinator is given plain pointers to the plug-ins
// and works through the execution coordinator, so it is declared after them and, as members are
// destroyed in reverse, goes before them.
class PluginAutomaticSaveTest : public ::testing::Test {
protected:
    InMemoryUserDefaults defaults;
    FakePlugin notion{OrvanePluginID::notion, "Notion"};
    FakePlugin obsidian{OrvanePluginID::obsidian, "Obsidian"};
    PluginExecutionCoordinator executionCoordinator{defaults, {}};
    std::vector<std::optional<std::string>> messages;
    std::unique_ptr<PluginAutomaticSaveCoordinator> coordinator = std::make_unique<PluginAutomaticSaveCoordinator>(
        std::vector<OrvanePlugin*>{&notion, &obsidian}, executionCoordinator);
    // Each published value is kept, repeats included, so the size of messages also shows when
    // nothing was published.
    Subscription messageSubscription = coordinator->failureMessage.observe(
        [this](const std::optional<std::string>& message) { messages.push_back(message); });

    // The item id is the same for all results, so the generation time, one second apart for each
    // number, is what makes them different. Two calls with the same number give a duplicate.
    static OrvanePluginExecution result(int number)
    {
        return makeExecution("result " + std::to_string(number), 1'700'000'000.0 + number);
    }
};

TEST_F(PluginAutomaticSaveTest, EachPluginSavesEveryResultInArrivalOrderBesideTheOther)
{
    notion.holdsSaves = obsidian.holdsSaves = true;
    obsidian.automaticSave = false;
    coordinator->enqueue(result(0)); // Obsidian is off: nothing is kept for it
    obsidian.automaticSave = true;
    coordinator->enqueue(result(1));
    coordinator->enqueue(result(2));
    coordinator->enqueue(result(1)); // waiting or running already: ignored
    runPostedWork();
    // One call each, although more saves are waiting: a lane runs a single save at a time, and a
    // held save in one lane does not stop the other.
    ASSERT_EQ(notion.calls.size(), 1u);
    ASSERT_EQ(obsidian.calls.size(), 1u);
    EXPECT_EQ(notion.calls[0].text, "result 0");
    EXPECT_EQ(obsidian.calls[0].text, "result 1");

    // Each pass ends one held save per plug-in and lets its lane start the next. Notion needs
    // three passes and Obsidian two, so in the last pass there is nothing left to resume for
    // Obsidian.
    while (notion.saved.size() < 3 || obsidian.saved.size() < 2) {
        notion.resumeNext();
        obsidian.resumeNext();
        runPostedWork();
    }
    EXPECT_EQ(notion.saved, (std::vector<std::string>{"result 0", "result 1", "result 2"}));
    EXPECT_EQ(obsidian.saved, (std::vector<std::string>{"result 1", "result 2"}));
    EXPECT_FALSE(coordinator->lane(OrvanePluginID::notion).isWorking());
    EXPECT_TRUE(messages.empty());
}

TEST_F(PluginAutomaticSaveTest, AFullLaneRefusesANewSaveWithALineButIgnoresADuplicate)
{
    obsidian.automaticSave = false;
    notion.holdsSaves = true;
    // Number 0 has to be running before the others arrive. Otherwise it would take one of the
    // fifty waiting places and number 50 would be refused.
    for (int number = 0; number <= 50; ++number) {
        coordinator->enqueue(result(number));
        if (number == 0) {
            runPostedWork(); // the first save runs: fifty wait behind it
        }
    }
    EXPECT_EQ(coordinator->lane(OrvanePluginID::notion).pendingCount(), 50u);
    EXPECT_TRUE(messages.empty());

    // Number 7 is already waiting, and being a duplicate is checked before the lack of room, so no
    // line appears. Number 51 is new and is refused with one.
    coordinator->enqueue(result(7));
    EXPECT_TRUE(messages.empty());
    coordinator->enqueue(result(51));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back(), "Notion: Automatic-save queue is full. Try again after the current saves finish.");

    // Dropping the waiting saves leaves the running one to end, and the worker then stops.
    coordinator->cancelPending();
    EXPECT_EQ(coordinator->lane(OrvanePluginID::notion).pendingCount(), 0u);
    notion.resumeNext();
    runPostedWork();
    EXPECT_EQ(notion.saved, std::vector<std::string>{"result 0"});
    EXPECT_FALSE(coordinator->lane(OrvanePluginID::notion).isWorking());
    EXPECT_EQ(notion.calls.size(), 1u);

    // A dropped save can be queued again.
    notion.holdsSaves = false;
    coordinator->enqueue(result(3));
    runPostedWork();
    EXPECT_EQ(notion.saved, (std::vector<std::string>{"result 0", "result 3"}));
}

TEST_F(PluginAutomaticSaveTest, FailuresAreOneLinePerPluginInPluginOrderAndAPassingSaveClearsItsOwn)
{
    notion.failure = "A";
    obsidian.failure = "B";
    // Holding Obsidian makes the two failures arrive at different times. The message still joins
    // both lines, in the order in which the plug-ins were given to the coordinator.
    obsidian.holdsSaves = true;
    coordinator->enqueue(result(1));
    runPostedWork();
    obsidian.resumeNext();
    runPostedWork();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Notion: A\nObsidian: B");

    // Skipped saves say nothing and keep the old lines: switched off, not configured, saved by hand.
    notion.automaticSave = true;
    obsidian.currentState = {OrvanePluginState::NeedsSetup{}};
    const auto manual = result(2);
    notion.failure.reset();
    // Saving by hand marks the result as completed in the shared execution coordinator, so the
    // lane finds it done and skips it.
    runTask(
        executionCoordinator.perform(notion, manual, false, OrvanePluginInvocationSource::manual, CancellationToken()));
    // Counted after the save by hand, so that a message caused by the enqueue below would show.
    const auto count = messages.size();
    coordinator->enqueue(manual);
    runPostedWork();
    EXPECT_EQ(messages.size(), count);
    EXPECT_EQ(coordinator->failureMessage(), "Notion: A\nObsidian: B");

    // Obsidian passes its checks again: its line goes before it runs, Notion's is shown alone.
    obsidian.currentState = {OrvanePluginState::Configured{"folder"}};
    obsidian.failure.reset();
    obsidian.holdsSaves = false;
    // Switching Notion off does not remove its line from the message; the "A" of result 1 is still
    // shown further down.
    notion.automaticSave = false;
    coordinator->enqueue(result(3));
    runPostedWork();
    EXPECT_EQ(messages.back(), "Notion: A");
    EXPECT_EQ(obsidian.saved, std::vector<std::string>{"result 3"});

    // The same failure again is published again.
    obsidian.failure = "B";
    coordinator->enqueue(result(4));
    runPostedWork();
    coordinator->enqueue(result(5));
    runPostedWork();
    ASSERT_GE(messages.size(), 4u);
    // Result 5 first takes Obsidian's line away and then fails again. A message with Notion alone
    // lies between the two full ones, which are therefore two places apart.
    EXPECT_EQ(messages[messages.size() - 1], "Notion: A\nObsidian: B");
    EXPECT_EQ(messages[messages.size() - 3], "Notion: A\nObsidian: B");
}

TEST_F(PluginAutomaticSaveTest, DestroyingTheCoordinatorCancelsTheRunningSaveQuietly)
{
    obsidian.automaticSave = false;
    notion.holdsSaves = true;
    coordinator->enqueue(result(1));
    coordinator->enqueue(result(2));
    runPostedWork();
    ASSERT_EQ(notion.calls.size(), 1u);
    // The subscription is ended while the coordinator that publishes to it still exists.
    messageSubscription.cancel();
    coordinator.reset();
    runPostedWork();
    // No test code resumed this save, so a finished wakeup means that it was cancelled. Result 2
    // was still waiting and never reaches the plug-in.
    EXPECT_TRUE(notion.calls[0].wakeup->isFinished());
    EXPECT_EQ(notion.calls.size(), 1u);
    // The execution coordinator lives on. An entry left behind would make it refuse later saves of
    // this result as still in progress.
    EXPECT_TRUE(executionCoordinator.inFlightExecutionIDs().empty());
}

} // namespace
