/*
 * Checks how PluginRegistry offers, runs and reports saves, using fake plugins in place of real
 * ones. The fixture hands the plugins over to the registry and keeps raw pointers, through which a
 * test sets state or failure before it drives the registry. Manual saves run to their end through
 * runTask, while automatic ones are enqueued and need turns of the event loop before their effects
 * can be checked.
 */
#include "FakePlugin.h"
#include "Plugins/Core/PluginRegistry.h"
#include "RunTask.h"
#include "fake/InMemoryUserDefaults.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class PluginRegistryTest : public ::testing::Test {
protected:
    InMemoryUserDefaults defaults;
    // Borrowed from the registry made last with that plugin, and dangling once that registry is
    // gone.
    FakePlugin* notion = nullptr;
    FakePlugin* obsidian = nullptr;
    int invocations = 0;

    std::unique_ptr<PluginRegistry> makeRegistry(bool withObsidian = true)
    {
        PluginRegistry::Plugins plugins;
        plugins.push_back(std::make_unique<FakePlugin>(OrvanePluginID::notion, "Notion"));
        // Taken after the move into the vector; the plugin lives on the heap, so the pointer stays
        // good when the vector grows or is moved.
        notion = static_cast<FakePlugin*>(plugins.back().get());
        if (withObsidian) {
            plugins.push_back(std::make_unique<FakePlugin>(OrvanePluginID::obsidian, "Obsidian"));
            obsidian = static_cast<FakePlugin*>(plugins.back().get());
        }
        // The callback captures this, so a registry must not outlive the fixture.
        return std::make_unique<PluginRegistry>(
            std::move(plugins), defaults, [this](OrvanePluginID, OrvanePluginInvocationSource) { ++invocations; });
    }

    // Catches DescribedError alone; another exception type escapes and fails the test.
    static std::string failureOf(QCoro::Task<> task)
    {
        try {
            runTask(std::move(task));
        } catch (const DescribedError& error) {
            return error.description();
        }
        return "(nothing thrown)";
    }
};

TEST_F(PluginRegistryTest, OnlyConfiguredPluginsOfferAnActionOrSaveByHand)
{
    auto registry = makeRegistry();
    notion->currentState = {OrvanePluginState::Unavailable{"Keyring locked"}};
    obsidian->currentState = {OrvanePluginState::NeedsSetup{}};
    EXPECT_TRUE(registry->availableActions().empty());

    obsidian->currentState = {OrvanePluginState::Configured{"Vault"}};
    ASSERT_EQ(registry->availableActions().size(), 1u);
    EXPECT_EQ(registry->availableActions()[0].id, OrvanePluginID::obsidian);
    EXPECT_EQ(registry->settingsModules().size(), 2u);

    EXPECT_EQ(failureOf(registry->perform(OrvanePluginID::notion, makeExecution("a"), false, CancellationToken())),
              "Set up the Notion plugin in Settings first.");
    // The refused save must not count as an invocation, so the counter moves first with Obsidian's
    // save below.
    EXPECT_EQ(invocations, 0);
    runTask(registry->perform(OrvanePluginID::obsidian, makeExecution("a"), false, CancellationToken()));
    EXPECT_EQ(obsidian->saved, std::vector<std::string>{"a"});
    EXPECT_EQ(invocations, 1);

    // This repoints notion but leaves obsidian on the first registry's plugin, which is still
    // alive here.
    auto withoutObsidian = makeRegistry(false);
    EXPECT_EQ(
        failureOf(withoutObsidian->perform(OrvanePluginID::obsidian, makeExecution("a"), false, CancellationToken())),
        "Set up the Obsidian plugin in Settings first.");
}

TEST_F(PluginRegistryTest, ItAnnouncesPluginChangesAndEveryStartAndEndOfASave)
{
    auto registry = makeRegistry();
    int announcements = 0;
    auto subscription = registry->observeWillChange([&] { ++announcements; });
    obsidian->announceChange();
    EXPECT_EQ(announcements, 1);

    notion->automaticSave = true;
    obsidian->automaticSave = false;
    registry->automaticSaveCoordinator().enqueue(makeExecution("automatic"));
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
    }
    // One from announceChange() plus two for the start and end of Notion's save; Obsidian adds
    // none because its automatic save is off. The manual save below adds two more, making five.
    EXPECT_EQ(announcements, 3);
    runTask(registry->perform(OrvanePluginID::notion, makeExecution("manual", 5.0), false, CancellationToken()));
    EXPECT_EQ(announcements, 5);
}

TEST_F(PluginRegistryTest, EveryFailureMessageReachesTheRegistryEvenWhenItRepeats)
{
    auto registry = makeRegistry();
    std::vector<std::optional<std::string>> messages;
    auto subscription = registry->automaticSaveFailureMessage.observe(
        [&](const std::optional<std::string>& message) { messages.push_back(message); });
    notion->failure = "Offline";
    obsidian->automaticSave = false;
    // Each result gets its five turns before the next is enqueued, so the first failure is
    // recorded before the second save begins.
    for (const double generatedAt : {1.0, 2.0}) {
        registry->automaticSaveCoordinator().enqueue(makeExecution("r", generatedAt));
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
    }
    // The second save clears Notion's line before it runs, then fails again.
    EXPECT_EQ(messages, (std::vector<std::optional<std::string>>{"Notion: Offline", std::nullopt, "Notion: Offline"}));
}

} // namespace
