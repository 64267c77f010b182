/*
 * Checks the store that keeps provider API keys and the ChatGPT sign-in in a keyring and publishes
 * drafts, feedback and connection states. Most tests plant items in an in-memory keyring, open the
 * store, which reads them, then call one operation and compare both the keyring and the published
 * values. The later tests hold, fail or lock the keyring, so that reads, saves and removals
 * overlap or have to be repeated. The keyring's setup must come before the store is opened
 * wherever a test is about what start-up finds.
 */
#include "RunTask.h"
#include "Services/AIConfigurationStore.h"
#include "UnusedTokenClient.h"
#include "UnusedModelsClient.h"
#include "UnusedBrowser.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "ChatGPTAuthKit/ChatGPTModelsClient.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "ChatGPTAuthKit/ChatGPTTokenClient.h"
#include "Ports/BrowserOpening.h"
#include "fake/InMemoryKeychain.h"
#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace {

using Drafts = std::map<AIProvider, std::string>;
using Providers = std::set<AIProvider>;

// A complete sign-in whose expiry lies one second after the epoch. Only the id token is missing.
ChatGPTOAuthCredential expiredCredential()
{
    return ChatGPTOAuthCredential{.idToken = std::nullopt,
                                  .accessToken = "access",
                                  .refreshToken = "refresh",
                                  .expiresAt = Date(1),
                                  .accountId = "account",
                                  .email = "person@example.com",
                                  .planType = "plus"};
}

// These two differ only in the second field, the error flag, so comparing whole feedback values
// also checks whether a message counts as an error.
CredentialFeedback success(std::string message)
{
    return CredentialFeedback{std::move(message), false};
}
CredentialFeedback failure(std::string message)
{
    return CredentialFeedback{std::move(message), true};
}

// Carries both a code and a message. The feedback then shows the message, "Keyring error: The
// collection is locked", and leaves the code out.
const KeychainError keyringLocked = KeychainError::status(5, "The collection is locked");

class AIConfigurationStoreTest : public testing::Test {
protected:
    // Makes a new store over the same keyring, replacing one opened before. A keyring that answers
    // at once has been read when this returns, so tests can compare right away; one that waits
    // needs storedCredentialsRead() as well.
    AIConfigurationStore& open()
    {
        store_ = std::make_unique<AIConfigurationStore>(keychain_, tokenClient_, modelsClient_, browser_, clock_);
        return *store_;
    }

    InMemoryKeychain keychain_;
    UnusedTokenClient tokenClient_;
    UnusedModelsClient modelsClient_;
    UnusedBrowser browser_;
    ManualClock clock_;
    // Declared last so that it is destroyed before the keyring, clients and clock it was given.
    std::unique_ptr<AIConfigurationStore> store_;
};

TEST_F(AIConfigurationStoreTest, StartsEmptyWithTheBuiltInModels)
{
    auto& store = open();
    EXPECT_EQ(store.tokenDrafts(), Drafts{});
    EXPECT_EQ(store.configuredTokenProviders(), Providers{});
    EXPECT_EQ(store.feedback(), std::nullopt);
    // A default-made connection state is the disconnected one.
    EXPECT_EQ(store.openAIChatGPTConnection(), ChatGPTConnectionState{});
    EXPECT_EQ(store.lastChatGPTLoginSuccess(), std::nullopt);
    EXPECT_EQ(store.chatGPTModels(), ChatGPTModel::fallbackModels());
}

TEST_F(AIConfigurationStoreTest, LoadsTheProvidersWithANonBlankStoredKey)
{
    keychain_.plantItem("openRouter", "sk-or");
    // Whitespace alone or an empty value does not count as a key, while the Claude key below
    // counts in spite of the line breaks around it. The Notion item belongs to no AI provider and
    // must not show up.
    keychain_.plantItem("openAI", " \n\t ");
    keychain_.plantItem("gemini", "");
    keychain_.plantItem("claude", "\n sk-ant \n");
    keychain_.plantItem("plugins.notion.apiKey", "secret");

    auto& store = open();

    EXPECT_EQ(store.configuredTokenProviders(), (Providers{AIProvider::openRouter, AIProvider::claude}));
    EXPECT_EQ(store.feedback(), std::nullopt);
}

TEST_F(AIConfigurationStoreTest, OneUnreadableKeyLeavesTheOthersLoadedAndShowsItsError)
{
    keychain_.plantItem("openRouter", "sk-or");
    // Neither byte can occur in UTF-8, so this item exists but cannot be read as text. The keys on
    // both sides of it must still load.
    keychain_.plantItem("openAI", "\xff\xfe");
    keychain_.plantItem("claude", "sk-ant");

    auto& store = open();

    EXPECT_EQ(store.configuredTokenProviders(), (Providers{AIProvider::openRouter, AIProvider::claude}));
    EXPECT_EQ(store.feedback(),
              failure("The saved credential could not be read. Remove it and configure the connection again."));
}

TEST_F(AIConfigurationStoreTest, AnUnavailableKeyringAtLaunchShowsItsErrorAndLoadsNothing)
{
    runTask(keychain_.saveChatGPTOAuthCredential(expiredCredential(), AIProvider::openAI));
    keychain_.plantItem("gemini", "key");
    // Set after the items are planted and before the store is opened, so the reads at start-up are
    // what fails.
    keychain_.failure = keyringLocked;

    auto& store = open();

    EXPECT_EQ(store.configuredTokenProviders(), Providers{});
    EXPECT_EQ(store.openAIChatGPTConnection(), ChatGPTConnectionState{});
    EXPECT_EQ(store.feedback(), failure("Keyring error: The collection is locked"));
}

TEST_F(AIConfigurationStoreTest, AStoredChatGPTSignInConnectsEvenWhenExpired)
{
    runTask(keychain_.saveChatGPTOAuthCredential(expiredCredential(), AIProvider::openAI));

    auto& store = open();

    // The connection is built from the stored account alone: the past expiry neither blocks it nor
    // counts as an error.
    EXPECT_EQ(store.openAIChatGPTConnection(),
              (ChatGPTConnectionState{ChatGPTConnectionState::Connected{"person@example.com", "plus"}}));
    EXPECT_EQ(store.feedback(), std::nullopt);
    // The ChatGPT sign-in is no API key.
    EXPECT_EQ(store.configuredTokenProviders(), Providers{});
}

TEST_F(AIConfigurationStoreTest, AnUndecodableChatGPTSignInStaysDisconnectedAndShowsTheError)
{
    // The closing brace is missing, so the JSON does not parse although it contains a token.
    keychain_.plantItem("openAI.chatgptOAuth", "{\"accessToken\":\"secret-access\"");

    auto& store = open();

    EXPECT_EQ(store.openAIChatGPTConnection(), ChatGPTConnectionState{});
    ASSERT_TRUE(store.feedback().has_value());
    EXPECT_TRUE(store.feedback()->isError);
    // The message must not repeat any of the stored text, because feedback is shown on screen.
    EXPECT_EQ(store.feedback()->message.find("secret-access"), std::string::npos);
}

// One row per path of a save: what is stored before, the draft, whether a value is
// required, and everything the save leaves behind.
struct SaveCase {
    // Becomes the last part of the test's name, for which GoogleTest accepts only letters, digits
    // and underscores, each name once.
    const char* name;
    // No value means that the keyring has no such item, which differs from a stored blank.
    std::optional<std::string> storedBefore;
    // No value means that the draft was never set.
    std::optional<std::string> draft;
    // Matters only when the draft is blank and no key is configured: the save is then refused if
    // true, and becomes a removal if false.
    bool requiresValue;
    bool expectedResult;
    CredentialFeedback expectedFeedback;
    std::optional<std::string> storedAfter;
    bool configuredAfter;
    // An empty text and no value are different here: a save that goes through leaves an empty
    // entry instead of erasing it.
    std::optional<std::string> draftAfter;
    // Whether the save reached the keyring at all. Refusals and "already configured" must be
    // decided without it.
    bool touchesKeyring;
};

// Takes the keyring and the store from the fixture and the row from the parameter interface.
class SaveTokenTest : public AIConfigurationStoreTest, public testing::WithParamInterface<SaveCase> {};

// Runs one save from the row's starting point and compares the result, the feedback, the keyring,
// the draft and the access count.
TEST_P(SaveTokenTest, StoresReportsAndClearsTheDraft)
{
    const auto& row = GetParam();
    const auto provider = AIProvider::gemini;
    // Planted before opening, since the store learns of configured keys when it reads them.
    if (row.storedBefore) {
        keychain_.plantItem("gemini", *row.storedBefore);
    }
    auto& store = open();
    if (row.draft) {
        store.setTokenDraft(provider, *row.draft);
    }
    // Counted after opening, because the reads at start-up are accesses too.
    const auto accessesBefore = keychain_.accessCount();

    EXPECT_EQ(runTask(store.saveToken(provider, row.requiresValue)), row.expectedResult);

    EXPECT_EQ(store.feedback(), row.expectedFeedback);
    const auto stored = keychain_.items().find("gemini");
    EXPECT_EQ(stored == keychain_.items().end() ? std::nullopt : std::optional(stored->second), row.storedAfter);
    EXPECT_EQ(store.configuredTokenProviders().contains(provider), row.configuredAfter);
    const auto draft = store.tokenDrafts().find(provider);
    EXPECT_EQ(draft == store.tokenDrafts().end() ? std::nullopt : std::optional(draft->second), row.draftAfter);
    EXPECT_EQ(keychain_.accessCount() != accessesBefore, row.touchesKeyring);
}

// The rows follow the order of the decisions. A non-blank draft is trimmed and stored: "  sk-new
// \n" becomes "sk-new". With a blank draft, a configured key is kept even if a value is required,
// and the draft stays as typed. Without a configured key, a required value is refused; otherwise
// the item is removed, which also clears away a stored blank and succeeds when nothing is there.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveTokenTest,
    testing::Values(SaveCase{"NewKeyIsStoredTrimmed", std::nullopt, "  sk-new \n", true, true,
                             success("Google Gemini token saved in the keyring."), "sk-new", true, "", true},
                    SaveCase{"NewKeyReplacesTheStoredOne", "sk-old", "sk-new", true, true,
                             success("Google Gemini token saved in the keyring."), "sk-new", true, "", true},
                    SaveCase{"BlankDraftKeepsAConfiguredKey", "sk-old", " \n ", true, true,
                             success("Google Gemini is already configured."), "sk-old", true, " \n ", false},
                    SaveCase{"NoDraftKeepsAConfiguredKey", "sk-old", std::nullopt, false, true,
                             success("Google Gemini is already configured."), "sk-old", true, std::nullopt, false},
                    SaveCase{"BlankDraftIsRefusedWhenAValueIsRequired", std::nullopt, " \n ", true, false,
                             failure("Enter the Google Gemini API key to continue."), std::nullopt, false, " \n ",
                             false},
                    SaveCase{"BlankDraftRemovesABlankStoredItem", " ", "\n", false, true,
                             success("Token removed from the keyring."), std::nullopt, false, "", true},
                    SaveCase{"BlankDraftWithNothingStoredCountsAsRemoved", std::nullopt, std::nullopt, false, true,
                             success("Token removed from the keyring."), std::nullopt, false, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIConfigurationStoreTest, AlreadyConfiguredNamesTheProvider)
{
    keychain_.plantItem("openAI", "sk");
    auto& store = open();
    // Spaces only, so the configured key is kept although a value is required.
    store.setTokenDraft(AIProvider::openAI, "   ");

    EXPECT_TRUE(runTask(store.saveToken(AIProvider::openAI, true)));
    EXPECT_EQ(store.feedback(), success("OpenAI is already configured."));
}

TEST_F(AIConfigurationStoreTest, AFailedSaveReportsTheKeyringErrorAndChangesNothingElse)
{
    keychain_.plantItem("claude", "sk-old");
    auto& store = open();
    store.setTokenDraft(AIProvider::claude, "sk-new");
    store.setTokenDraft(AIProvider::gemini, "");
    // Without a message the feedback falls back to the code: "Keyring error (9)."
    keychain_.failure = KeychainError::status(9, std::nullopt);

    // The empty Gemini draft takes the removal path and the Claude draft the storing path, so both
    // ways of failing are covered.
    EXPECT_FALSE(runTask(store.saveToken(AIProvider::gemini, false)));
    EXPECT_FALSE(runTask(store.saveToken(AIProvider::claude, true)));

    EXPECT_EQ(store.feedback(), failure("Keyring error (9)."));
    // Neither draft is cleared, so the typed key is still there for another try.
    EXPECT_EQ(store.tokenDrafts(), (Drafts{{AIProvider::claude, "sk-new"}, {AIProvider::gemini, ""}}));
    EXPECT_EQ(store.configuredTokenProviders(), Providers{AIProvider::claude});
    EXPECT_EQ(keychain_.items().at("claude"), "sk-old");
}

TEST_F(AIConfigurationStoreTest, RemovingAKeyDeletesItClearsTheDraftAndReports)
{
    keychain_.plantItem("openRouter", "sk-or");
    keychain_.plantItem("claude", "sk-ant");
    auto& store = open();
    store.setTokenDraft(AIProvider::openRouter, "typed");

    runTask(store.removeToken(AIProvider::openRouter));

    EXPECT_FALSE(keychain_.items().contains("openRouter"));
    EXPECT_EQ(store.configuredTokenProviders(), Providers{AIProvider::claude});
    // The draft is emptied, not erased, just as after a save.
    EXPECT_EQ(store.tokenDrafts(), (Drafts{{AIProvider::openRouter, ""}}));
    EXPECT_EQ(store.feedback(), success("OpenRouter token removed from the keyring."));

    // Nothing stored is no error either.
    runTask(store.removeToken(AIProvider::openRouter));
    EXPECT_EQ(store.feedback(), success("OpenRouter token removed from the keyring."));
}

TEST_F(AIConfigurationStoreTest, AFailedRemovalReportsTheKeyringErrorAndChangesNothingElse)
{
    keychain_.plantItem("openAI", "sk");
    auto& store = open();
    store.setTokenDraft(AIProvider::openAI, "typed");
    keychain_.failure = keyringLocked;

    runTask(store.removeToken(AIProvider::openAI));

    // The removal returns no result, so the feedback is the only sign of the failure.
    EXPECT_EQ(store.feedback(), failure("Keyring error: The collection is locked"));
    EXPECT_EQ(store.tokenDrafts(), (Drafts{{AIProvider::openAI, "typed"}}));
    // A key counts as configured until the keyring has really let go of it.
    EXPECT_EQ(store.configuredTokenProviders(), Providers{AIProvider::openAI});
    EXPECT_EQ(keychain_.items().at("openAI"), "sk");
}

TEST_F(AIConfigurationStoreTest, EditingADraftClearsTheFeedbackAndTouchesNoOtherDraft)
{
    auto& store = open();
    store.setTokenDraft(AIProvider::gemini, "a");
    // Refused for want of a draft, which leaves an error on show for the edit to clear.
    EXPECT_FALSE(runTask(store.saveToken(AIProvider::claude, true)));
    ASSERT_TRUE(store.feedback().has_value());

    std::vector<Drafts> published;
    const auto subscription = store.tokenDrafts.observe([&](const Drafts& drafts) { published.push_back(drafts); });
    store.setTokenDraft(AIProvider::claude, "b");

    EXPECT_EQ(store.feedback(), std::nullopt);
    // Exactly one publication: subscribing does not deliver the current drafts, and the edit
    // publishes the whole map once, with the Gemini draft unchanged.
    EXPECT_EQ(published, (std::vector<Drafts>{{{AIProvider::gemini, "a"}, {AIProvider::claude, "b"}}}));
}

TEST_F(AIConfigurationStoreTest, AUsableTokenIsAStoredKeyOrANonBlankDraft)
{
    keychain_.plantItem("openAI", "sk");
    auto& store = open();
    store.setTokenDraft(AIProvider::gemini, " key ");
    store.setTokenDraft(AIProvider::claude, " \n ");
    // The four questions below must be answered from what the store has already read, without
    // going back to the keyring.
    const auto accessesBefore = keychain_.accessCount();

    EXPECT_TRUE(store.hasUsableToken(AIProvider::openAI));
    EXPECT_TRUE(store.hasUsableToken(AIProvider::gemini));
    // A draft of spaces and line breaks counts as little as having none, which is the OpenRouter
    // case below.
    EXPECT_FALSE(store.hasUsableToken(AIProvider::claude));
    EXPECT_FALSE(store.hasUsableToken(AIProvider::openRouter));
    EXPECT_EQ(keychain_.accessCount(), accessesBefore);

    // After a save the draft is empty but the stored key still counts.
    ASSERT_TRUE(runTask(store.saveToken(AIProvider::gemini, true)));
    EXPECT_TRUE(store.hasUsableToken(AIProvider::gemini));
}

TEST_F(AIConfigurationStoreTest, DiscardingDraftsKeepsStoredKeysAndFeedback)
{
    keychain_.plantItem("claude", "sk");
    auto& store = open();
    store.setTokenDraft(AIProvider::openRouter, "typed");
    store.setTokenDraft(AIProvider::claude, "other");
    EXPECT_TRUE(runTask(store.saveToken(AIProvider::openRouter, true)));

    // Unlike a save or a removal, this erases the entries altogether. Unlike an edit, it leaves
    // the feedback standing.
    store.discardTokenDrafts();

    EXPECT_EQ(store.tokenDrafts(), Drafts{});
    EXPECT_EQ(store.configuredTokenProviders(), (Providers{AIProvider::openRouter, AIProvider::claude}));
    EXPECT_EQ(store.feedback(), success("OpenRouter token saved in the keyring."));
    EXPECT_EQ(keychain_.items().at("claude"), "sk");
}

TEST_F(AIConfigurationStoreTest, UsableConnectionsNeedAStoredKeyOrAConnectedAccount)
{
    keychain_.plantItem("openAI", "sk");
    keychain_.plantItem("gemini", "key");
    auto& store = open();
    // A draft is enough for hasUsableToken() but not here, where only what is stored or signed in
    // counts.
    store.setTokenDraft(AIProvider::claude, "typed but not saved");

    // The OpenAI key makes only the API key option usable; ChatGPT is a connection of its own and
    // needs the sign-in.
    const std::vector<std::pair<AIConnectionOption, bool>> expected{
        {AIConnectionOption::chatGPT, false},    {AIConnectionOption::openAIAPIKey, true},
        {AIConnectionOption::openRouter, false}, {AIConnectionOption::gemini, true},
        {AIConnectionOption::claude, false},
    };
    for (const auto& [option, usable] : expected) {
        EXPECT_EQ(store.hasUsableConnection(option), usable) << rawValue(option);
    }

    // An attempt under way or a failed one is no connection yet.
    for (const auto& state : {ChatGPTConnectionState{ChatGPTConnectionState::Connecting{}},
                              ChatGPTConnectionState{ChatGPTConnectionState::Failed{"no"}}}) {
        store.openAIChatGPTConnection = state;
        EXPECT_FALSE(store.hasUsableConnection(AIConnectionOption::chatGPT));
    }
    // The account's email and plan may be missing; being connected is enough.
    store.openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Connected{}};
    EXPECT_TRUE(store.hasUsableConnection(AIConnectionOption::chatGPT));
}

TEST_F(AIConfigurationStoreTest, DisconnectingDeletesTheSignInAndKeepsTheModelsAndKeys)
{
    keychain_.plantItem("openAI", "sk");
    runTask(keychain_.saveChatGPTOAuthCredential(expiredCredential(), AIProvider::openAI));
    auto& store = open();
    // Leaves an error in the feedback, so the check after disconnecting shows that it was cleared.
    EXPECT_FALSE(runTask(store.saveToken(AIProvider::gemini, true)));
    // A list made up for this test, so a reset to the built-in models would be noticed.
    const auto models = std::vector<ChatGPTModel>{{"m", "M", "visible", 0}};
    store.chatGPTModels = models;

    runTask(store.disconnectChatGPT());

    EXPECT_FALSE(keychain_.items().contains("openAI.chatgptOAuth"));
    // The key and the sign-in belong to the same provider but are separate items, and only the
    // sign-in goes.
    EXPECT_EQ(keychain_.items().at("openAI"), "sk");
    EXPECT_EQ(store.openAIChatGPTConnection(), ChatGPTConnectionState{});
    EXPECT_EQ(store.feedback(), std::nullopt);
    EXPECT_EQ(store.chatGPTModels(), models);

    // With nothing stored it succeeds as well.
    runTask(store.disconnectChatGPT());
    EXPECT_EQ(store.openAIChatGPTConnection(), ChatGPTConnectionState{});
}

TEST_F(AIConfigurationStoreTest, AFailedDisconnectionReportsTheErrorAndStaysConnected)
{
    runTask(keychain_.saveChatGPTOAuthCredential(expiredCredential(), AIProvider::openAI));
    auto& store = open();
    keychain_.failure = keyringLocked;

    runTask(store.disconnectChatGPT());

    EXPECT_EQ(store.feedback(), failure("Keyring error: The collection is locked"));
    // The state changes only once the deletion has succeeded, so a sign-in that is still stored
    // never looks disconnected.
    EXPECT_EQ(store.openAIChatGPTConnection(),
              (ChatGPTConnectionState{ChatGPTConnectionState::Connected{"person@example.com", "plus"}}));
}

} // namespace

TEST_F(AIConfigurationStoreTest, HandsOutSavedKeysTrimmedAndRefusesBlankOnes)
{
    keychain_.plantItem("claude", "\n sk-ant \n");
    keychain_.plantItem("gemini", "  ");
    auto& store = open();
    EXPECT_EQ(runTask(store.savedToken(AIProvider::claude)), "sk-ant");
    // One key is stored but blank and the other not stored at all. Both give the same refusal,
    // which names the provider.
    for (auto provider : {AIProvider::gemini, AIProvider::openAI}) {
        try {
            runTask(store.savedToken(provider));
            // Reached only when no exception came, so a key handed out by mistake fails the test.
            ADD_FAILURE() << "expected a refusal for " << rawValue(provider);
        } catch (const AIProviderError& error) {
            EXPECT_EQ(error, AIProviderError::authenticationRequired(std::string(displayName(provider))));
        }
    }
    keychain_.failure = keyringLocked;
    // This key was handed out a moment ago, so the failure shows that each call reads the keyring
    // anew. The keyring's own error comes through and is not turned into a request to sign in.
    EXPECT_THROW(runTask(store.savedToken(AIProvider::claude)), KeychainError);
}

// Lets every operation the keyring holds go on, one at a time, until none is left.
void answerHeldCalls(InMemoryKeychain& keychain)
{
    // Each release is followed by two turns of the event loop, so that a task that goes on can
    // place its next operation before the next release. Rounds with nothing held do nothing, and a
    // test that needs more than 40 releases would have to raise the limit.
    for (int round = 0; round < 40; ++round) {
        keychain.releaseNext();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
}

TEST_F(AIConfigurationStoreTest, CallsThatWaitForTheKeyringKeepTheirOrderAndWhatIsTypedMeanwhile)
{
    auto& store = open();
    // Held only after opening, so the start-up reads are already done and just the calls below
    // wait.
    keychain_.holdsOperations = true;

    // Text typed while the save waits for the keyring is a new draft and stays.
    store.setTokenDraft(AIProvider::openRouter, "sk-first");
    // The save takes the text as it is at this call. When it finishes, the draft no longer equals
    // what was saved and is therefore not cleared.
    auto save = store.saveToken(AIProvider::openRouter, true);
    store.setTokenDraft(AIProvider::openRouter, "sk-first-and-more");
    // Saved first, removed after: nothing stays stored.
    store.setTokenDraft(AIProvider::claude, "sk-ant");
    auto claudeSave = store.saveToken(AIProvider::claude, true);
    auto claudeRemoval = store.removeToken(AIProvider::claude);
    // Nothing counts as configured before the keyring has answered.
    EXPECT_EQ(store.configuredTokenProviders(), Providers{});
    answerHeldCalls(keychain_);

    EXPECT_TRUE(runTask(std::move(save)));
    EXPECT_TRUE(runTask(std::move(claudeSave)));
    runTask(std::move(claudeRemoval));
    // "sk-first" and not the longer text, and no Claude item, since its removal ran after its
    // save.
    EXPECT_EQ(keychain_.items(), (InMemoryKeychain::Items{{"openRouter", "sk-first"}}));
    EXPECT_EQ(store.tokenDrafts().at(AIProvider::openRouter), "sk-first-and-more");
    EXPECT_EQ(store.configuredTokenProviders(), Providers{AIProvider::openRouter});

    // A cancelled save (the window closed under an unlock prompt) writes nothing and says nothing.
    store.setTokenDraft(AIProvider::gemini, "key");
    const CancellationToken closed;
    auto cancelled = store.saveToken(AIProvider::gemini, true, closed);
    // Cancelled before the keyring lets the write go on, so nothing has been stored at this point.
    closed.cancel();
    answerHeldCalls(keychain_);
    EXPECT_FALSE(runTask(std::move(cancelled)));
    EXPECT_FALSE(keychain_.items().contains("gemini"));
    // Setting the draft cleared the earlier feedback, and the cancelled save adds none.
    EXPECT_EQ(store.feedback(), std::nullopt);
}

TEST_F(AIConfigurationStoreTest, AStartUpReadThatWaitsNeverUndoesASaveAndAFailedOneIsTriedAgain)
{
    keychain_.plantItem("gemini", "old");
    keychain_.holdsOperations = true;
    // Made directly because open() does not pass a reading mode. With this one the test starts the
    // read itself, after the keyring has been told to hold.
    AIConfigurationStore store(keychain_, tokenClient_, modelsClient_, browser_, clock_,
                               AIConfigurationStore::CredentialReading::onFirstNeed);
    store.readStoredCredentialsIfNeeded();
    EXPECT_FALSE(store.hasReadStoredCredentials());
    // Removed while the keyring answers the read of that very key, so the read finds it and
    // then reads the others.
    for (int round = 0; round < 10 && keychain_.accessCount() < 3; ++round) {
        keychain_.releaseNext();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Makes sure that the loop ended at the intended access and not at its limit, or the removal
    // would meet the read at another point.
    ASSERT_EQ(keychain_.accessCount(), 3);
    auto removal = store.removeToken(AIProvider::gemini);
    answerHeldCalls(keychain_);
    runTask(std::move(removal));
    ASSERT_TRUE(store.hasReadStoredCredentials());
    // The read found "old" before the removal ran. Its late result must not bring Gemini back as
    // configured.
    EXPECT_EQ(store.configuredTokenProviders(), Providers{});

    // A read that failed is not "no key" for the session: the next need reads again.
    keychain_.holdsOperations = false;
    keychain_.plantItem("claude", "sk-ant");
    keychain_.failure = keyringLocked;
    auto& restarted = open();
    runTask(restarted.storedCredentialsRead());
    EXPECT_EQ(restarted.feedback(), failure("Keyring error: The collection is locked"));
    keychain_.failure.reset();
    // A failed read still counts as made, so this call does nothing even though the keyring works
    // again.
    restarted.readStoredCredentialsIfNeeded();
    EXPECT_EQ(restarted.configuredTokenProviders(), Providers{}) << "a read has been made";
    // This is the call that starts a new read after a failure, and the planted key is found.
    restarted.readStoredCredentialsAgainIfFailed();
    runTask(restarted.storedCredentialsRead());
    EXPECT_EQ(restarted.configuredTokenProviders(), Providers{AIProvider::claude});
}

TEST_F(AIConfigurationStoreTest, KeysInALockedKeyringStayConfiguredAndLockedAfterOnePromptForEveryRead)
{
    keychain_.plantItem("openRouter", "sk-or");
    keychain_.plantItem("claude", "sk-ant");
    runTask(keychain_.saveChatGPTOAuthCredential(expiredCredential(), AIProvider::openAI));
    // Locked only after the items are stored, so they exist but cannot be read without the prompt.
    keychain_.isLocked = true;
    keychain_.unlockAnswer = InMemoryKeychain::UnlockAnswer::dismissed;

    auto& store = open();
    runTask(store.storedCredentialsRead());
    // The five are the four provider keys and the ChatGPT sign-in. Dismissing the first prompt
    // must settle the others as well.
    EXPECT_EQ(keychain_.unlockPromptCount(), 1) << "one prompt for all five reads";
    // That an item exists is known without unlocking, so these stay configured although their
    // values were not read.
    EXPECT_EQ(store.configuredTokenProviders(), (Providers{AIProvider::openRouter, AIProvider::claude}));
    EXPECT_EQ(store.lockedConnections(),
              (std::set<AIConnectionOption>{AIConnectionOption::openRouter, AIConnectionOption::claude,
                                            AIConnectionOption::chatGPT}));
    EXPECT_TRUE(store.hasUsableConnection(AIConnectionOption::chatGPT)) << "a sign-in is there";
    EXPECT_FALSE(store.hasUsableConnection(AIConnectionOption::gemini));
    EXPECT_EQ(store.feedback(), std::nullopt) << "a locked keyring is no error";
    // Reading the sign-in would bring up the prompt again, so the refresh gives up; the unchanged
    // count below confirms it.
    EXPECT_FALSE(runTask(store.refreshChatGPTModels(CancellationToken()))) << "the sign-in is not asked for again";
    EXPECT_EQ(keychain_.unlockPromptCount(), 1);

    // Asked again, and unlocked this time: everything is read with that one prompt.
    keychain_.unlockAnswer = InMemoryKeychain::UnlockAnswer::unlocked;
    // A read that met a locked keyring counts as failed here, although it left no error in the
    // feedback.
    store.readStoredCredentialsAgainIfFailed();
    runTask(store.storedCredentialsRead());
    // The count runs on from the first read, so two in all means one more prompt.
    EXPECT_EQ(keychain_.unlockPromptCount(), 2);
    EXPECT_EQ(store.lockedConnections(), std::set<AIConnectionOption>{});
    EXPECT_EQ(store.configuredTokenProviders(), (Providers{AIProvider::openRouter, AIProvider::claude}));
    // Only now can the email and plan be known, because they are part of the locked value.
    const ChatGPTConnectionState signedIn{ChatGPTConnectionState::Connected{"person@example.com", "plus"}};
    EXPECT_EQ(store.openAIChatGPTConnection(), signedIn);
}

TEST_F(AIConfigurationStoreTest, ASaveOrRemovalEndsTheLockedStateOfItsKeyAndASaveIsSeenWhileItWaits)
{
    keychain_.plantItem("openRouter", "sk-or");
    keychain_.plantItem("claude", "sk-ant");
    keychain_.isLocked = true;
    keychain_.unlockAnswer = InMemoryKeychain::UnlockAnswer::dismissed;
    auto& store = open();
    runTask(store.storedCredentialsRead());
    // Unlocked behind the store's back: it still lists both keys as locked until something is done
    // with each of them.
    keychain_.isLocked = false;

    keychain_.holdsOperations = true;
    store.setTokenDraft(AIProvider::openRouter, "sk-or-new");
    auto save = store.saveToken(AIProvider::openRouter, true);
    // Seen as soon as the call is made, while the keyring still holds the operation.
    EXPECT_EQ(store.tokenSavesUnderWay(), Providers{AIProvider::openRouter});
    answerHeldCalls(keychain_);
    EXPECT_TRUE(runTask(std::move(save)));
    EXPECT_EQ(store.tokenSavesUnderWay(), Providers{});
    keychain_.holdsOperations = false;
    runTask(store.removeToken(AIProvider::claude));
    // The save cleared OpenRouter and the removal cleared Claude, with no new read of the stored
    // credentials in between.
    EXPECT_EQ(store.lockedConnections(), std::set<AIConnectionOption>{});
}
