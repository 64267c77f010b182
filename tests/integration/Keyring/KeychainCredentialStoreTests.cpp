// One set of behaviours, run against the Secret Service adapter and against the
// in-memory fake that the stores' unit tests rely on, so the two cannot drift apart.
#include "KeyringClock.h"
#include "RunTask.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "Domain/AIProvider.h"
#include "Support/JsonDecodingError.h"
#include "fake/InMemoryKeychain.h"
#include "SecretServiceItems.h"
#include "Ports/KeychainError.h"
#include "linux/secrets/LibsecretKeychain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

struct OnSecretService {
    static std::unique_ptr<KeychainCredentialStore> make(const std::string& service)
    {
        return std::make_unique<LibsecretKeychain>(service, keyringClock());
    }
    static void plant(KeychainCredentialStore& store, const std::string& account, std::string_view bytes)
    {
        ASSERT_TRUE(SecretServiceItems::store(store.service(), account, bytes));
    }
};

struct InMemory {
    static std::unique_ptr<KeychainCredentialStore> make(const std::string& service)
    {
        return std::make_unique<InMemoryKeychain>(service);
    }
    static void plant(KeychainCredentialStore& store, const std::string& account, std::string_view bytes)
    {
        static_cast<InMemoryKeychain&>(store).plantItem(account, std::string(bytes));
    }
};

template <typename Backend>
class KeychainCredentialStoreTest : public testing::Test {
protected:
    // Every test has services of its own, so tests never see each other's items.
    static std::string serviceNamed(const std::string& suffix)
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        return std::string("org.orvane.Orvane.test.") + test->name() + "." + suffix;
    }

    std::unique_ptr<KeychainCredentialStore> store = Backend::make(serviceNamed("ai"));
};

using Backends = testing::Types<OnSecretService, InMemory>;
TYPED_TEST_SUITE(KeychainCredentialStoreTest, Backends);

TYPED_TEST(KeychainCredentialStoreTest, SavesReadsUpdatesAndDeletesEachAccountOnItsOwn)
{
    auto& store = *this->store;
    runTask(store.saveCredential("  sk-or-first\n", "openRouter"));
    runTask(store.saveCredential("sk-ant-key", "claude"));
    EXPECT_EQ(runTask(store.credential("openRouter")), "sk-or-first");
    EXPECT_EQ(runTask(store.credential("claude")), "sk-ant-key");

    runTask(store.saveCredential("sk-or-second", "openRouter"));
    EXPECT_EQ(runTask(store.credential("openRouter")), "sk-or-second");
    EXPECT_EQ(runTask(store.credential("claude")), "sk-ant-key");

    runTask(store.deleteCredential("openRouter"));
    EXPECT_EQ(runTask(store.credential("openRouter")), std::nullopt);
    EXPECT_EQ(runTask(store.credential("claude")), "sk-ant-key");
}

TYPED_TEST(KeychainCredentialStoreTest, MissingItemsReadAsNothingAndDeleteQuietly)
{
    auto& store = *this->store;
    EXPECT_EQ(runTask(store.credential("gemini")), std::nullopt);
    EXPECT_NO_THROW(runTask(store.deleteCredential("gemini")));
    EXPECT_NO_THROW(runTask(store.saveCredential(" \t\n", "gemini")));
    EXPECT_EQ(runTask(store.credential("gemini")), std::nullopt);
}

TYPED_TEST(KeychainCredentialStoreTest, BlankValueDeletesTheItem)
{
    auto& store = *this->store;
    runTask(store.saveCredential("sk-key", "openAI"));
    runTask(store.saveCredential("  \r\n", "openAI"));
    EXPECT_EQ(runTask(store.credential("openAI")), std::nullopt);
}

TYPED_TEST(KeychainCredentialStoreTest, TextIsStoredAsItsOwnBytes)
{
    auto& store = *this->store;
    // Trimmed at both ends only; inner spaces and non-ASCII text stay as they are.
    runTask(store.saveCredential("\u00a0 key with spaces \u00e9\u2028", "plugins.notion.apiKey"));
    EXPECT_EQ(runTask(store.credential("plugins.notion.apiKey")), "key with spaces \u00e9");
    // Reading does not trim what another writer stored.
    TypeParam::plant(store, "openAI.chatgptOAuth", " {\"accessToken\":\"a\"}\n");
    EXPECT_EQ(runTask(store.credential("openAI.chatgptOAuth")), " {\"accessToken\":\"a\"}\n");
}

TYPED_TEST(KeychainCredentialStoreTest, ServicesAndAccountsDoNotCollide)
{
    auto& first = *this->store;
    const auto second = TypeParam::make(this->serviceNamed("other"));
    runTask(first.saveCredential("first-openAI", "openAI"));
    runTask(first.saveCredential("first-openAI-oauth", "openAI.chatgptOAuth"));
    runTask(second->saveCredential("second-openAI", "openAI"));

    EXPECT_EQ(runTask(first.credential("openAI")), "first-openAI");
    EXPECT_EQ(runTask(first.credential("openAI.chatgptOAuth")), "first-openAI-oauth");
    EXPECT_EQ(runTask(second->credential("openAI")), "second-openAI");
    EXPECT_EQ(runTask(second->credential("openAI.chatgptOAuth")), std::nullopt);

    runTask(second->deleteCredential("openAI"));
    EXPECT_EQ(runTask(first.credential("openAI")), "first-openAI");
}

TYPED_TEST(KeychainCredentialStoreTest, BytesThatAreNotUtf8AreInvalidCredentialData)
{
    auto& store = *this->store;
    for (const std::string_view bytes : {"sk-\xff\xfe", "\xc0\xaf", "\xed\xa0\x80"}) {
        TypeParam::plant(store, "claude", bytes);
        try {
            (void)runTask(store.credential("claude"));
            ADD_FAILURE() << "no error for an item that is not UTF-8";
        } catch (const KeychainError& error) {
            EXPECT_EQ(error, KeychainError::invalidCredentialData());
            EXPECT_EQ(error.description(),
                      "The saved credential could not be read. Remove it and configure the connection again.");
        }
    }
    // The unreadable item can still be replaced and removed.
    runTask(store.saveCredential("sk-new", "claude"));
    EXPECT_EQ(runTask(store.credential("claude")), "sk-new");
    runTask(store.deleteCredential("claude"));
    EXPECT_EQ(runTask(store.credential("claude")), std::nullopt);
}

TYPED_TEST(KeychainCredentialStoreTest, ChatGPTSignInRoundTripsAsJsonUnderItsOwnAccount)
{
    auto& store = *this->store;
    EXPECT_EQ(runTask(store.chatGPTOAuthCredential(AIProvider::openAI)), std::nullopt);

    const ChatGPTOAuthCredential credential{
        .accessToken = "access-secret",
        .refreshToken = "refresh-secret",
        .expiresAt = Date::fromSecondsSinceReferenceDate(800000000.5),
        .accountId = "account-1",
    };
    runTask(store.saveChatGPTOAuthCredential(credential, AIProvider::openAI));
    EXPECT_EQ(runTask(store.chatGPTOAuthCredential(AIProvider::openAI)), credential);
    EXPECT_EQ(runTask(store.credential("openAI.chatgptOAuth")),
              R"({"accessToken":"access-secret","accountId":"account-1","expiresAt":800000000.5,)"
              R"("refreshToken":"refresh-secret"})");
    EXPECT_EQ(runTask(store.credential("openAI")), std::nullopt);

    runTask(store.deleteCredential("openAI.chatgptOAuth"));
    EXPECT_EQ(runTask(store.chatGPTOAuthCredential(AIProvider::openAI)), std::nullopt);
}

TYPED_TEST(KeychainCredentialStoreTest, UndecodableSignInIsAJsonErrorThatQuotesNothingStored)
{
    auto& store = *this->store;
    for (const std::string_view stored : {R"({"accessToken":"access-secret")", R"({"accessToken":"access-secret"})"}) {
        TypeParam::plant(store, "openAI.chatgptOAuth", stored);
        try {
            (void)runTask(store.chatGPTOAuthCredential(AIProvider::openAI));
            ADD_FAILURE() << "no error for " << stored;
        } catch (const JsonDecodingError& error) {
            EXPECT_THAT(error.description(), testing::Not(testing::HasSubstr("secret")));
        }
    }
}

} // namespace
