/*
 * Exercises NotionPlugin together with its configuration, over an in-memory keyring, in-memory
 * defaults and a fake Notion client. The key lives in the keyring, while the page and the
 * automatic-save switch live in the defaults; the plugin derives its state from key and page. It
 * remembers what it learned about the key, so a test plants stored values before it makes the
 * plugin, and changes the keyring directly afterwards to imitate an outside change. Saves and
 * disconnects are coroutines that runTask drives to their end.
 */
#include "../Core/FakePlugin.h"
#include "FakeNotionClient.h"
#include "NotionAPIKit/NotionClientError.h"
#include "Plugins/Notion/NotionPlugin.h"
#include "RunTask.h"
#include "Ports/KeychainError.h"
#include "fake/InMemoryKeychain.h"
#include "fake/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

constexpr const char* pageID = "1a2b3c4d-5e6f-4a0b-9c8d-7e6f5a4b3c2d";
constexpr const char* keyAccount = "plugins.notion.apiKey";
constexpr const char* pageKey = "orvane.plugins.notion.parentPageID";
constexpr const char* switchKey = "orvane.plugins.notion.automaticallySavesResults";

class NotionPluginTest : public ::testing::Test {
protected:
    InMemoryKeychain keychain;
    InMemoryUserDefaults defaults;
    // Borrowed from the plugin made last; each makePlugin() repoints it, and it dangles once that
    // plugin is destroyed.
    FakeNotionClient* client = nullptr;

    std::unique_ptr<NotionPlugin> makePlugin() { return makePlugin(keychain); }
    std::unique_ptr<NotionPlugin> makePlugin(KeychainCredentialStore& store)
    {
        auto fakeClient = std::make_unique<FakeNotionClient>();
        // Has to be read before the move below, which leaves fakeClient null.
        client = fakeClient.get();
        return std::make_unique<NotionPlugin>(std::make_unique<NotionPluginConfiguration>(store, defaults),
                                              std::move(fakeClient));
    }

    // Call this before makePlugin(): a key planted later goes round the plugin, which would keep
    // the state it already had.
    void storeSetup(const std::string& page = pageID)
    {
        keychain.plantItem(keyAccount, "ntn_secret");
        defaults.set(pageKey, UserDefaultsValue{page});
    }

    // Takes a callable rather than a task, so an error thrown while the task is being created is
    // caught just like one thrown while it runs.
    static std::string failureOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const DescribedError& error) {
            return error.description();
        }
        return "(nothing thrown)";
    }
};

TEST_F(NotionPluginTest, TheStateFollowsTheStoredKeyAndPage)
{
    // Used both as the injected failure and for the expected text, so the state has to carry the
    // keyring's own description.
    const KeychainError locked = KeychainError::status(2, "The keyring is locked");
    const struct {
        const char* name;
        std::optional<std::string> key;
        std::optional<std::string> page;
        bool keyringFails;
        OrvanePluginState expected;
    } cases[] = {
        {"nothing", std::nullopt, std::nullopt, false, {OrvanePluginState::NeedsSetup{}}},
        {"page alone", std::nullopt, pageID, false, {OrvanePluginState::NeedsSetup{}}},
        {"key alone", "ntn_secret", std::nullopt, false, {OrvanePluginState::NeedsSetup{}}},
        {"an empty key counts", "", pageID, false, {OrvanePluginState::Configured{"Parent page configured"}}},
        {"both", "ntn_secret", pageID, false, {OrvanePluginState::Configured{"Parent page configured"}}},
        {"page edited by hand",
         "ntn_secret",
         "my page",
         false,
         {OrvanePluginState::Unavailable{"Save a valid Notion parent page again."}}},
        {"keyring locked", "ntn_secret", pageID, true, {OrvanePluginState::Unavailable{locked.description()}}},
    };
    for (const auto& testCase : cases) {
        InMemoryKeychain store;
        // The keychain is new for each case but the defaults are shared, so the page of the
        // previous case has to go first.
        defaults.remove(pageKey);
        if (testCase.key) {
            store.plantItem(keyAccount, *testCase.key);
        }
        if (testCase.page) {
            defaults.set(pageKey, UserDefaultsValue{*testCase.page});
        }
        if (testCase.keyringFails) {
            store.failure = locked;
        }
        EXPECT_EQ(makePlugin(store)->state(), testCase.expected) << testCase.name;
    }

    // A key in a locked keyring is there, and telling so asks the person nothing.
    InMemoryKeychain lockedStore;
    lockedStore.plantItem(keyAccount, "ntn_secret");
    // Unlike the failure in the table above, a lock leaves the key's presence readable, so the
    // state is Configured and not Unavailable.
    lockedStore.isLocked = true;
    defaults.set(pageKey, UserDefaultsValue{pageID});
    EXPECT_EQ(makePlugin(lockedStore)->state(),
              (OrvanePluginState{OrvanePluginState::Configured{"Parent page configured"}}));
    EXPECT_EQ(lockedStore.unlockPromptCount(), 0);
}

TEST_F(NotionPluginTest, SavingStoresTheCanonicalPageAndAKeyOnlyWhenOneWasTyped)
{
    auto plugin = makePlugin();
    auto& configuration = plugin->configuration();
    int announcements = 0;
    auto subscription = plugin->observeWillChange([&] { ++announcements; });

    // No key stored, none typed: nothing is kept, not even the page.
    for (const char* blank : {"", "  \n\t"}) {
        // The page is valid here, so the refusal comes from the key alone; whitespace counts as no
        // key.
        EXPECT_EQ(failureOf([&] { runTask(configuration.save(blank, pageID)); }),
                  "Enter a Notion integration API key.");
    }
    EXPECT_EQ(failureOf([&] { runTask(configuration.save("ntn_secret", "my notes")); }),
              "Paste a valid Notion page URL or page ID.");
    // The page and key are both valid now and the keyring write is what fails. Since no defaults
    // write may follow, the page must not be stored ahead of the key.
    keychain.failure = KeychainError::status(5, std::nullopt);
    EXPECT_NE(failureOf([&] { runTask(configuration.save("ntn_secret", pageID)); }), "(nothing thrown)");
    keychain.failure.reset();
    // Covers all four refused attempts above: none may leave a trace or announce a change.
    EXPECT_TRUE(defaults.writes().empty());
    EXPECT_TRUE(keychain.items().empty());
    EXPECT_FALSE(plugin->hasStoredConfiguration());
    EXPECT_EQ(announcements, 0);

    // The key is stored trimmed. From the URL, the title words and the query are dropped, and the
    // closing 1A2B3C4D5E6F4A0B9C8D7E6F5A4B3C2D becomes lower case with dashes after digits 8, 12,
    // 16 and 20, which is pageID.
    runTask(configuration.save("  ntn_secret\n",
                               "https://www.notion.so/team/Reading-list-1A2B3C4D5E6F4A0B9C8D7E6F5A4B3C2D?pvs=4"));
    EXPECT_EQ(keychain.items().at(keyAccount), "ntn_secret");
    EXPECT_EQ(defaults.stringValue(pageKey), pageID);
    EXPECT_EQ(plugin->state(), (OrvanePluginState{OrvanePluginState::Configured{"Parent page configured"}}));
    // The number of announcements is left open; a save just has to make at least one.
    EXPECT_GT(announcements, 0);

    // A blank key keeps the stored one.
    runTask(configuration.save(" ", "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"));
    EXPECT_EQ(keychain.items().at(keyAccount), "ntn_secret");
    EXPECT_EQ(configuration.parentPageID(), "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
}

TEST_F(NotionPluginTest, DisconnectingForgetsKeyPageAndSwitch)
{
    storeSetup();
    auto plugin = makePlugin();
    plugin->setAutomaticallySavesResults(true);
    EXPECT_EQ(defaults.boolValue(switchKey), true);

    // When the key cannot be deleted, disconnecting throws and the plugin stays configured, so the
    // person can try again.
    keychain.failure = KeychainError::status(5, std::nullopt);
    EXPECT_ANY_THROW(runTask(plugin->configuration().disconnect()));
    EXPECT_TRUE(plugin->state().isConfigured());
    keychain.failure.reset();

    runTask(plugin->configuration().disconnect());
    EXPECT_FALSE(keychain.items().contains(keyAccount));
    EXPECT_FALSE(defaults.value(pageKey));
    // The switch is written as false, whereas the page entry above is removed altogether.
    EXPECT_EQ(defaults.boolValue(switchKey), false);
    EXPECT_FALSE(plugin->automaticallySavesResults());
    EXPECT_FALSE(plugin->hasStoredConfiguration());
    EXPECT_EQ(plugin->state(), (OrvanePluginState{OrvanePluginState::NeedsSetup{}}));
}

TEST_F(NotionPluginTest, AutomaticSaveGoesOnOnlyWhenConfiguredAndAlwaysGoesOff)
{
    auto plugin = makePlugin();
    // With nothing stored the request is dropped without a write. Switching off is still written
    // below, even though the switch was already off.
    plugin->setAutomaticallySavesResults(true);
    EXPECT_FALSE(plugin->automaticallySavesResults());
    EXPECT_TRUE(defaults.writes().empty());
    plugin->setAutomaticallySavesResults(false);
    EXPECT_EQ(defaults.boolValue(switchKey), false);

    // A stored switch is taken over whatever the state.
    defaults.set(switchKey, UserDefaultsValue{std::string("yes")});
    // The stored string "yes" reads as true, and this plugin has neither key nor page, so loading
    // the switch skips the check that the setter makes.
    EXPECT_TRUE(makePlugin()->automaticallySavesResults());
}

TEST_F(NotionPluginTest, ASaveSendsTheTitleTheMarkdownAndTheStoredKey)
{
    storeSetup();
    auto plugin = makePlugin();
    std::string longLine = "# ";
    for (int word = 0; word < 8; ++word) {
        // Each pass adds 21 characters, so the heading runs to 168. The expected title is three
        // words with their spaces, 63, plus 17 letters of the fourth: a cut at 80 characters. In
        // UTF-8 that is 84 bytes, because each Ü takes two, so counting bytes would cut too early.
        longLine += "Überraschungsmomente ";
    }
    // The title comes from the first line with its heading and emphasis marks removed; empty text
    // falls back to a fixed title.
    const struct {
        std::string text;
        std::string title;
    } cases[] = {
        {"## Reading *list*\n\nBody with a / slash", "Reading list"},
        {longLine + "\nmore",
         std::string("Überraschungsmomente Überraschungsmomente Überraschungsmomente Überraschungsmome")},
        {"", "Orvane Summary"},
    };
    for (const auto& testCase : cases) {
        client->answerWith("new-page");
        runTask(plugin->perform(makeExecution(testCase.text), CancellationToken()));
        const auto& call = client->calls.back();
        EXPECT_EQ(call.apiKey, "ntn_secret");
        ASSERT_EQ(call.request.properties.title.title.size(), 1u);
        EXPECT_EQ(call.request.properties.title.title[0].text.content, testCase.title);
        // Compares the whole request, so the body must be built from the full original text, with
        // the title line still in it and nothing cut.
        EXPECT_EQ(call.request, NotionPageRequest(pageID, testCase.title, testCase.text));
    }
}

TEST_F(NotionPluginTest, ASaveThatFindsTheKeyGoneOrTheKeyringLockedChangesTheState)
{
    storeSetup();
    auto plugin = makePlugin();
    runTask(keychain.deleteCredential(keyAccount)); // removed outside the application
    // The delete went straight to the keychain, so the plugin still believes in the key until a
    // save tries to read it.
    EXPECT_TRUE(plugin->state().isConfigured());
    EXPECT_EQ(failureOf([&] { runTask(plugin->perform(makeExecution("text"), CancellationToken())); }),
              "Enter a Notion integration API key.");
    EXPECT_EQ(plugin->state(), (OrvanePluginState{OrvanePluginState::NeedsSetup{}}));
    // The second try gives another message: the state is NeedsSetup by now, so the save is refused
    // before the key is asked for.
    EXPECT_EQ(failureOf([&] { runTask(plugin->perform(makeExecution("text"), CancellationToken())); }),
              "Set up the Notion plugin in Settings first.");

    // Plants the deleted key again; the plugin is made anew because the old one remembers
    // NeedsSetup.
    storeSetup();
    plugin = makePlugin();
    const auto locked = KeychainError::status(2, "The keyring is locked");
    // Set after the plugin is made, so it starts out configured and the save itself is what meets
    // the locked keyring.
    keychain.failure = locked;
    EXPECT_EQ(failureOf([&] { runTask(plugin->perform(makeExecution("text"), CancellationToken())); }),
              locked.description());
    EXPECT_EQ(plugin->state(), (OrvanePluginState{OrvanePluginState::Unavailable{locked.description()}}));
    // The key is read before the request goes out, so a failed read must leave the client
    // uncalled.
    EXPECT_TRUE(client->calls.empty());

    // Notion's own refusal comes through unchanged and leaves the state alone.
    keychain.failure.reset();
    // The previous plugin remembers Unavailable, so a new one is needed; this also points client
    // at the new fake, which is why failWith() comes after it.
    plugin = makePlugin();
    client->failWith(NotionClientError::server(400, R"({"message":"Could not find page"})"));
    EXPECT_EQ(failureOf([&] { runTask(plugin->perform(makeExecution("text"), CancellationToken())); }),
              "Notion: Could not find page");
    EXPECT_TRUE(plugin->state().isConfigured());
}

TEST_F(NotionPluginTest, AKeySavedWhileAnExportReadsTheKeyStaysSavedAndIsReadAfresh)
{
    storeSetup();
    auto plugin = makePlugin();
    runTask(keychain.deleteCredential(keyAccount)); // removed outside the application
    // Holding starts after the delete has finished, so the operations held are those of the export
    // and the save below.
    keychain.holdsOperations = true;
    // A QCoro task starts running when it is called, not when it is awaited. The export therefore
    // queues its key read before the save queues anything, and both are under way at once.
    auto exported = plugin->perform(makeExecution("text"), CancellationToken());
    auto saved = plugin->configuration().save("ntn_new", pageID);
    // Each round releases one held operation, then gives the resumed coroutines two turns to go on
    // and ask for their next one.
    for (int round = 0; round < 6; ++round) {
        keychain.releaseNext();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    keychain.holdsOperations = false;

    // The export's read was asked first and found no key; the save made meanwhile stands.
    EXPECT_EQ(failureOf([&] { runTask(std::move(exported)); }), "Enter a Notion integration API key.");
    runTask(std::move(saved));
    // The export learns of a missing key from a read older than the save, and that stale answer
    // must not overwrite the newer key.
    EXPECT_TRUE(plugin->configuration().hasAPIKey());
    EXPECT_TRUE(plugin->state().isConfigured());
    client->answerWith("page");
    runTask(plugin->perform(makeExecution("text"), CancellationToken()));
    // The failed export sent nothing, so the one call is the later save, and back() below is
    // valid.
    ASSERT_EQ(client->calls.size(), 1u);
    EXPECT_EQ(client->calls.back().apiKey, "ntn_new");
}

} // namespace
