#include "KeyringClock.h"
#include "RunTask.h"
#include "SecretServiceItems.h"
#include "Ports/KeychainError.h"
#include "fake/InMemoryKeychain.h"
#include "linux/secrets/LibsecretKeychain.h"

#include "StalledSecretService.h"
#include "WaitUntil.h"
#include "Support/CancellationError.h"
#include "fake/ManualClock.h"

#include <QElapsedTimer>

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
    LibsecretKeychain store(service, keyringClock());
    runTask(store.saveCredential("sk-first", "openAI"));
    runTask(store.saveCredential("sk-second", "openAI"));

    EXPECT_EQ(SecretServiceItems::count(service, "openAI"), 1);
    gchar* stored = secret_password_lookup_sync(SecretServiceItems::schema(), nullptr, nullptr, "service",
                                                service.c_str(), "account", "openAI", nullptr);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored, "sk-second");
    secret_password_free(stored);

    runTask(store.deleteCredential("openAI"));
    EXPECT_EQ(SecretServiceItems::count(service, "openAI"), 0);
}

// Runs in a child process, where no Secret Service can be reached: prints what each
// operation reports, one line each.
[[noreturn]] void reportEachOperationWithoutSecretService()
{
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvane-keyring-test-bus", 1);
    LibsecretKeychain store("org.orvane.Orvane.ai", keyringClock());
    const auto report = [](auto operation) {
        try {
            operation();
            std::fprintf(stderr, "no error\n");
        } catch (const KeychainError& error) {
            std::fprintf(stderr, "%s\n", error.description().c_str());
        }
    };
    report([&] { (void)runTask(store.credential("openAI")); });
    report([&] { runTask(store.saveCredential("sk-secret-never-shown", "openAI")); });
    report([&] { runTask(store.deleteCredential("openAI")); });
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

    EXPECT_THROW((void)runTask(keychain.credential("openAI")), KeychainError);
    EXPECT_THROW(runTask(keychain.saveCredential("sk-new", "openAI")), KeychainError);
    EXPECT_THROW(runTask(keychain.deleteCredential("openAI")), KeychainError);
    EXPECT_EQ(keychain.items(), (InMemoryKeychain::Items{{"openAI", "sk-kept"}}));
    EXPECT_EQ(keychain.accessCount(), 3);

    keychain.failure.reset();
    EXPECT_EQ(runTask(keychain.credential("openAI")), "sk-kept");
}

} // namespace

namespace {

// What a read ends with: its value, or its error's description.
QCoro::Task<> readInto(LibsecretKeychain* keychain, CancellationToken token, std::optional<std::string>* outcome)
{
    try {
        const auto value = co_await keychain->credential("openAI", token);
        *outcome = value.value_or("(none)");
    } catch (const CancellationError&) {
        *outcome = "(cancelled)";
    } catch (const DescribedError& error) {
        *outcome = error.description();
    }
}

} // namespace

TEST(LibsecretKeychainTest, AServiceThatDoesNotAnswerNeverHoldsUpTheMainThreadOrTheEnd)
{
    ManualClock clock;
    auto keychain = std::make_unique<LibsecretKeychain>("org.orvane.Orvane.test.stalled.ai", clock);
    runTask(keychain->saveCredential("sk-before", "openAI"));
    const StalledSecretService stalled;
    ASSERT_TRUE(stalled.isStopped());

    // The event loop keeps running while the read waits, until 30 s pass on the clock.
    std::optional<std::string> unanswered;
    QCoro::Task<> read = readInto(keychain.get(), CancellationToken(), &unanswered);
    runEventLoopFor(300);
    EXPECT_EQ(unanswered, std::nullopt);
    clock.advance(std::chrono::seconds(29));
    runEventLoopFor(100);
    EXPECT_EQ(unanswered, std::nullopt);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return unanswered.has_value(); }));
    EXPECT_EQ(*unanswered, "Keyring error: the keyring did not answer within 30 seconds.");

    // Cancelled (Back, the window closed, Quit): it ends at once.
    const CancellationToken back;
    std::optional<std::string> cancelled;
    QCoro::Task<> second = readInto(keychain.get(), back, &cancelled);
    runEventLoopFor(100);
    back.cancel();
    ASSERT_TRUE(waitUntil([&] { return cancelled.has_value(); }, 1000));
    EXPECT_EQ(*cancelled, "(cancelled)");

    // The store goes with a call still waiting, without waiting for the service.
    std::optional<std::string> pending;
    QCoro::Task<> third = readInto(keychain.get(), CancellationToken(), &pending);
    runEventLoopFor(100);
    QElapsedTimer ending;
    ending.start();
    keychain.reset();
    EXPECT_LT(ending.elapsed(), 1000);
    ASSERT_TRUE(waitUntil([&] { return pending.has_value(); }, 1000));
    EXPECT_EQ(*pending, "(cancelled)");
}
