#include "KeyringClock.h"
#include "RunTask.h"
#include "SecretServiceItems.h"
#include "UnusedBrowser.h"
#include "UnusedModelsClient.h"
#include "UnusedTokenClient.h"

#include "Services/AIConfigurationStore.h"
#include "Ports/KeychainError.h"
#include "linux/BootTimeClock.h"
#include "linux/secrets/LibsecretKeychain.h"

#include <QtGlobal>

#include <gtest/gtest.h>

// The collection stays locked for the rest of the session, so this runs in a keyring of its own.
TEST(LockedKeyring, AKeyWhoseUnlockWasDismissedIsLockedNotMissing)
{
    if (qEnvironmentVariable("ORVANE_KEYRING_MAY_LOCK") != "1") {
        GTEST_SKIP() << "locks the session's keyring for good";
    }
    LibsecretKeychain keychain("org.orvane.Orvane.ai", keyringClock());
    runTask(keychain.saveCredential("sk-or-saved", "openRouter"));
    runTask(keychain.saveCredential("sk-ant-saved", "claude"));
    ASSERT_TRUE(SecretServiceItems::dismissEveryUnlockPrompt());
    ASSERT_TRUE(SecretServiceItems::lockDefaultCollection());

    // The read asks to unlock, the prompt is dismissed: the item is there, locked.
    try {
        runTask(keychain.credential("openRouter"));
        ADD_FAILURE() << "a locked key read as a value or as nothing";
    } catch (const KeychainError& error) {
        EXPECT_TRUE(error.isLocked()) << error.description();
        EXPECT_EQ(error.description(), "The keyring is locked. Unlock it to use your saved key.");
    }
    EXPECT_EQ(runTask(keychain.credential("gemini")), std::nullopt) << "a missing key stays missing";

    UnusedTokenClient tokenClient;
    UnusedModelsClient models;
    UnusedBrowser browser;
    BootTimeClock clock;
    AIConfigurationStore store(keychain, tokenClient, models, browser, clock);
    runTask(store.storedCredentialsRead());
    EXPECT_EQ(store.configuredTokenProviders(), (std::set<AIProvider>{AIProvider::openRouter, AIProvider::claude}));
    EXPECT_EQ(store.lockedConnections(),
              (std::set<AIConnectionOption>{AIConnectionOption::openRouter, AIConnectionOption::claude}));
    EXPECT_EQ(store.openAIChatGPTConnection(), ChatGPTConnectionState{}) << "no sign-in is stored";
    EXPECT_EQ(store.feedback(), std::nullopt);
}
