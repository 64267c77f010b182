#include "KeyringClock.h"
#include "App/OrvanePluginFactory.h"
#include "RunTask.h"
#include "WaitUntil.h"
#include "Plugins/Core/PluginRegistry.h"
#include "Plugins/Notion/NotionPlugin.h"
#include "fake/InMemoryUserDefaults.h"
#include "linux/secrets/LibsecretKeychain.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <gtest/gtest.h>

// The Notion key saved through the plug-in's configuration on the real Secret Service, found
// by a registry made afresh (as at the next start), and deleted by a disconnect.
TEST(NotionKeyInTheKeyring, SavedFoundAtTheNextStartAndDeletedByADisconnect)
{
    QtNetworkHTTPTransport transport;
    LibsecretKeychain keychain("org.orvane.Orvane.ai", keyringClock());
    InMemoryUserDefaults defaults;
    const auto notionOf = [](PluginRegistry& registry) -> NotionPlugin& {
        return static_cast<NotionPlugin&>(*registry.plugins().front());
    };
    {
        PluginRegistry registry(OrvanePluginFactory::makePlugins(keychain, defaults, transport), defaults, {});
        EXPECT_EQ(notionOf(registry).state(), (OrvanePluginState{OrvanePluginState::NeedsSetup{}}));
        runTask(notionOf(registry).configuration().save(" ntn_keyring_key\n", "59833787-2cf9-4fdf-8782-e53db20768a5"));
    }
    EXPECT_EQ(runTask(keychain.credential("plugins.notion.apiKey")), "ntn_keyring_key");

    PluginRegistry restarted(OrvanePluginFactory::makePlugins(keychain, defaults, transport), defaults, {});
    ASSERT_TRUE(waitUntil([&] { return notionOf(restarted).configuration().hasAPIKey(); }));
    EXPECT_EQ(notionOf(restarted).state(),
              (OrvanePluginState{OrvanePluginState::Configured{"Parent page configured"}}));
    ASSERT_EQ(restarted.availableActions().size(), 1u);
    EXPECT_EQ(restarted.availableActions().front().displayName, "Notion");

    runTask(notionOf(restarted).configuration().disconnect());
    EXPECT_EQ(runTask(keychain.credential("plugins.notion.apiKey")), std::nullopt);
    EXPECT_FALSE(notionOf(restarted).hasStoredConfiguration());
}
