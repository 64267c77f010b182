#include "SecretServiceItems.h"
#include "Services/KeychainError.h"
#include "fake/InMemoryKeychain.h"
#include "linux/LibsecretKeychain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

TEST(LibsecretKeychainTest, KeepsOneItemPerAccountWithServiceAndAccountAttributes)
{
    const std::string service = "org.orvane.Orvane.test.oneItem.ai";
    LibsecretKeychain store(service);
    store.saveCredential("sk-first", "openAI");
    store.saveCredential("sk-second", "openAI");

    EXPECT_EQ(SecretServiceItems::count(service, "openAI"), 1);
    gchar* stored = secret_password_lookup_sync(SecretServiceItems::schema(), nullptr, nullptr, "service",
                                                service.c_str(), "account", "openAI", nullptr);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored, "sk-second");
    secret_password_free(stored);

    store.deleteCredential("openAI");
    EXPECT_EQ(SecretServiceItems::count(service, "openAI"), 0);
}

// Runs in a child process, where no Secret Service can be reached: prints what each
// operation reports, one line each.
[[noreturn]] void reportEachOperationWithoutSecretService()
{
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvane-keyring-test-bus", 1);
    LibsecretKeychain store("org.orvane.Orvane.ai");
    const auto report = [](auto operation) {
        try {
            operation();
            std::fprintf(stderr, "no error\n");
        } catch (const KeychainError& error) {
            std::fprintf(stderr, "%s\n", error.description().c_str());
        }
    };
    report([&] { (void)store.credential("openAI"); });
    report([&] { store.saveCredential("sk-secret-never-shown", "openAI"); });
    report([&] { store.deleteCredential("openAI"); });
    std::fflush(stderr);
    // Leaves at once: GLib's one-time allocations are no concern of this check.
    std::_Exit(0);
}

TEST(LibsecretKeychainTest, WithoutSecretServiceEveryOperationFailsWithTheKeyringError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(reportEachOperationWithoutSecretService(), testing::ExitedWithCode(0),
                AllOf(testing::ContainsRegex("^Keyring error: [^\n]+\nKeyring error: [^\n]+\nKeyring error: [^\n]+\n$"),
                      Not(HasSubstr("sk-secret")), Not(HasSubstr("no error"))));
}

TEST(KeychainErrorTest, DescribesTheKeyringFailureWithTheServiceMessageOrItsCode)
{
    const struct {
        KeychainError error;
        std::string description;
    } cases[] = {
        {KeychainError::status(2, "Cannot create an item in a locked collection"),
         "Keyring error: Cannot create an item in a locked collection"},
        {KeychainError::status(-25300, std::nullopt), "Keyring error (-25300)."},
        {KeychainError::status(7, ""), "Keyring error (7)."},
        {KeychainError::invalidCredentialData(),
         "The saved credential could not be read. Remove it and configure the connection again."},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(example.error.description(), example.description);
    }
}

TEST(InMemoryKeychainTest, SimulatedFailureIsThrownAndChangesNothing)
{
    InMemoryKeychain keychain("org.orvane.Orvane.ai", {{"openAI", "sk-kept"}});
    keychain.failure = KeychainError::status(5, "The keyring is locked");

    EXPECT_THROW((void)keychain.credential("openAI"), KeychainError);
    EXPECT_THROW(keychain.saveCredential("sk-new", "openAI"), KeychainError);
    EXPECT_THROW(keychain.deleteCredential("openAI"), KeychainError);
    EXPECT_EQ(keychain.items(), (InMemoryKeychain::Items{{"openAI", "sk-kept"}}));
    EXPECT_EQ(keychain.accessCount(), 3);

    keychain.failure.reset();
    EXPECT_EQ(keychain.credential("openAI"), "sk-kept");
}

} // namespace
